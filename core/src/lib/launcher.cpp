#include "lib/launcher.hpp"

#include "lib/folders_apart.hpp"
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
    auto dir = TRY(paths.open_data_dir());
    return load_in(std::move(paths), std::move(dir));
}

Result<Launcher> Launcher::load_in(Paths paths, platform::BeneathRoot dir) {
    TRY(check_own_dirs(dir));
    // A file that does not decode is kept beside itself first; it names no
    // Ultima Online folder, so the check below could not have stopped that.
    Config config = TRY(load_config(dir));
    config.shard_host = env_override("TARVEX_SUNUCU");
    config.channel = env_override("TARVEX_KANAL");
    Launcher launcher{std::move(paths), State{}, std::move(config), std::move(dir)};
    // The player's folder behind the data folder's name: not one file of the
    // start goes there. The runs then refuse with the reason.
    if (launcher.check_folders_apart()) {
        TRY(ensure_own_dirs(launcher.dir));
        TRY(save_config(launcher.config, launcher.dir));
    }
    launcher.state = load_state(launcher.dir);
    return launcher;
}

Status Launcher::open_dir() {
    dir = TRY(paths.open_data_dir());
    return {};
}

Status Launcher::save() const {
    TRY(save_config(config, dir));
    return save_state(state, dir);
}

Status Launcher::check_folders_apart() const {
    const auto uo = uo_dir();
    if (!uo) return {};
    return tarvex::check_folders_apart(dir, *uo);
}

std::optional<std::filesystem::path> Launcher::uo_dir() const {
    if (!config.uo_dir) return std::nullopt;
    return std::filesystem::path(*config.uo_dir);
}

std::string Launcher::channel() const { return config.channel.value_or(DEFAULT_CHANNEL); }

std::string Launcher::base_url() const { return config.base_url.value_or(DEFAULT_BASE_URL); }

}  // namespace tarvex
