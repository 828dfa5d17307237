#include "sync/launcher_settings.hpp"

namespace tarvex {

std::optional<std::filesystem::path> Launcher::uo_dir() const {
    if (!config.uo_dir) return std::nullopt;
    return std::filesystem::path(*config.uo_dir);
}

std::string Launcher::channel() const { return config.channel ? *config.channel : std::string(DEFAULT_CHANNEL); }

// Exactly as configured: SyncClient drops the trailing '/' itself.
std::string Launcher::base_url() const { return config.base_url ? *config.base_url : std::string(DEFAULT_BASE_URL); }

}  // namespace tarvex
