#include "lib/uo_dir_choice.hpp"

#include "platform/path_text.hpp"

namespace tarvex {

Result<UoCheck> Launcher::set_uo_dir(const std::filesystem::path& dir, const Manifest* manifest) {
    UoCheck check = inspect_uo_dir(dir, manifest != nullptr ? &manifest->base : nullptr);
    if (!check.ok) return check;
    config.uo_dir = platform::path_text(dir);
    // The new value stays in memory even when the write fails.
    TRY(save_config(config, paths.config_path()));
    return check;
}

}  // namespace tarvex
