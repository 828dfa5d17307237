/*
 * Turns the player's settings to and from JSON and keeps them in the open data folder. One field
 * table, kFields, drives both directions: the decoder is given an index into it and the encoder
 * walks it, each beside its own array of members. load_config falls back to an empty Config, and
 * save_config replaces the file through replace_json_file.
 */
#include "lib/config.hpp"

#include "lib/json_file.hpp"
#include "platform/file_write.hpp"
#include "platform/path_text.hpp"
#include "platform/whole_file.hpp"
#include "base/json_reader.hpp"
#include "base/json_writer.hpp"

namespace tarvex {

namespace {

constexpr json::FieldSpec kFields[] = {{"uo_dir", false},  {"account", false},    {"base_url", false},
                                       {"channel", false}, {"shard_host", false}, {"dil", false}};
constexpr json::RecordSpec kSpec{"Config", kFields};

}  // namespace

Result<Config> Config::from_json(std::string_view bytes) {
    json::Reader r(bytes);
    Config c;
    // Same order as kFields: index 3 is "channel", so entry 3 is &c.channel here and in to_json.
    // Reordering one array alone would put a value under another setting's key.
    std::optional<std::string>* fields[] = {&c.uo_dir, &c.account, &c.base_url, &c.channel, &c.shard_host, &c.dil};
    TRY(r.read_record(kSpec, [&](std::size_t i) { return r.read_optional_string(*fields[i]); }));
    TRY(r.finish());
    return c;
}

std::string Config::to_json() const {
    json::Writer w;
    w.begin_object();
    const std::optional<std::string>* values[] = {&uo_dir, &account, &base_url, &channel, &shard_host, &dil};
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
        w.key(kFields[i].name);
        w.optional_string(*values[i]);
    }
    w.end_object();
    return std::move(w).take();
}

Result<Config> load_config(const platform::BeneathRoot& dir, BadConfig bad) {
    const auto bytes = platform::read_whole_file_at(dir.fd.get(), CONFIG_FILE, platform::LastLink::refuse);
    if (!bytes) return Config{};
    auto decoded = Config::from_json(*bytes);
    if (decoded) return std::move(*decoded);
    if (bad == BadConfig::leave) return Config{};
    const std::string copy = std::string(CONFIG_FILE) + ".bad";
    const std::string copy_tmp = copy + ".tmp";
    // The copy goes to config.json.bad by way of config.json.bad.tmp, replacing an earlier copy. A
    // failure fails the load, so Launcher::load_in stops before its save_config overwrites the
    // original.
    TRY(platform::replace_file_at(dir.fd.get(), copy, copy_tmp, platform::path_text(dir.path / copy_tmp), *bytes));
    return Config{};
}

Status save_config(const Config& config, const platform::BeneathRoot& dir) {
    return replace_json_file(dir, CONFIG_FILE, config.to_json());
}

}  // namespace tarvex
