#include "lib/launcher.hpp"

#include "platform/env.hpp"

namespace tarvex {

namespace {

// Set, valid text and not empty; used unchanged otherwise.
std::optional<std::string> env_override(const char* name) {
    auto v = platform::env_text(name);
    if (v && v->empty()) return std::nullopt;
    return v;
}

}  // namespace

Result<Launcher> Launcher::load() {
    auto paths = TRY(Paths::new_());
    TRY(paths.ensure_dirs());

    auto config = TRY(load_config(paths.config_path()));
    config.shard_host = env_override("TARVEX_SUNUCU");
    config.channel = env_override("TARVEX_KANAL");
    TRY(save_config(config, paths.config_path()));

    State state = load_state(paths.state_path());
    return Launcher{std::move(paths), std::move(state), std::move(config)};
}

Status Launcher::save() const {
    TRY(save_config(config, paths.config_path()));
    return save_state(state, paths.state_path());
}

std::optional<std::filesystem::path> Launcher::uo_dir() const {
    if (!config.uo_dir) return std::nullopt;
    return std::filesystem::path(*config.uo_dir);
}

std::string Launcher::channel() const { return config.channel.value_or(DEFAULT_CHANNEL); }

std::string Launcher::base_url() const { return config.base_url.value_or(DEFAULT_BASE_URL); }

}  // namespace tarvex
