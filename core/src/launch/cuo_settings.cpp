#include "launch/cuo_settings.hpp"

#include <nlohmann/json.hpp>
#include <span>
#include <string_view>
#include <system_error>

#include "launch/shard_icon.hpp"
#include "base/white_space.hpp"
#include "lib/manifest.hpp"
#include "platform/path_text.hpp"
#include "platform/file_write.hpp"
#include "platform/whole_file.hpp"

namespace tarvex {
namespace fs = std::filesystem;
namespace {

// nlohmann's default object is a std::map<std::string, ...>: keys in byte order.
using Json = nlohmann::json;

// One JSON object and only JSON white space after it; a byte-order mark is
// not accepted (the reader would otherwise skip it).
std::optional<Json> parse_object(const std::string& bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return std::nullopt;
    Json doc = Json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    return doc;
}

std::optional<std::string> trimmed(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const auto t = trim_white_space(*text);
    if (t.empty()) return std::nullopt;
    return std::string(t);
}

}  // namespace

Result<fs::path> write_cuo_settings(const platform::BeneathRoot& classicuo, const fs::path& client_dir,
                                    const Manifest& manifest, const std::optional<std::string>& account,
                                    const std::optional<std::string>& shard_host) {
    const Shard& shard = manifest.shard;
    const int dir = classicuo.fd.get();
    const fs::path settings_path = classicuo.path / CUO_SETTINGS_FILE;
    const auto shown = [&](const char* name) { return platform::path_text(classicuo.path / name); };

    // What to keep when the old file is replaced: only bytes that were read and
    // did not hold an object (an unreadable file has nothing ClassicUO could use).
    std::optional<std::string> unusable;
    Json doc = Json::object();
    // A link at settings.json is followed; a FIFO or another special file
    // there reads as unreadable, without blocking.
    if (auto bytes = platform::read_whole_file_at(dir, CUO_SETTINGS_FILE)) {
        if (auto obj = parse_object(*bytes)) {
            doc = std::move(*obj);
        } else if (!bytes->empty()) {
            unusable = std::move(*bytes);
        }
    }

    const auto host = trimmed(shard_host);
    doc["ip"] = host ? *host : shard.host;
    doc["port"] = shard.port;
    doc["ultimaonlinedirectory"] = platform::path_text(client_dir);
    doc["clientversion"] = shard.client_version;
    doc["encryption"] = shard.encryption;
    doc["last_server_name"] = shard.name;
    doc["use_verdata"] = false;
    doc["lang"] = "tur";
    doc["ignore_relay_ip"] = true;
    if (const auto user = trimmed(account)) {
        doc["username"] = *user;
        doc["saveaccount"] = true;
    }
    doc["shard_branding"] = true;
    doc["shard_name"] = shard.name;
    doc["shard_website"] = shard.website.value_or("");
    doc["shard_discord"] = shard.discord.value_or("");
    if (shard.link_color) doc["shard_link_color"] = *shard.link_color;

    const std::string_view logo(reinterpret_cast<const char*>(SHARD_ICON_PNG.data()), SHARD_ICON_PNG.size());
    if (platform::write_new_file_at(dir, CUO_LOGO_FILE, shown(CUO_LOGO_FILE), logo)) doc["shard_icon"] = CUO_LOGO_FILE;

    if (!doc.contains("password")) doc["password"] = "";
    if (!doc.contains("fps")) doc["fps"] = 60;
    if (!doc.contains("plugins")) doc["plugins"] = Json::array();

    // The folder is open, so it exists: nothing is left to create.
    const std::string text = doc.dump(2, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
    // The unusable bytes are kept before the file that held them is replaced.
    if (unusable) TRY(platform::write_new_file_at(dir, CUO_SETTINGS_BAD_FILE, shown(CUO_SETTINGS_BAD_FILE), *unusable));
    TRY(platform::replace_file_at(dir, CUO_SETTINGS_FILE, "settings.json.tmp", shown("settings.json.tmp"), text));
    return settings_path;
}

}  // namespace tarvex
