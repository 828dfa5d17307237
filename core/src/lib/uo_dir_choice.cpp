#include "lib/uo_dir_choice.hpp"

#include "lib/folders_apart.hpp"

#include "platform/path_text.hpp"

namespace tarvex {

Result<UoCheck> Launcher::set_uo_dir(const std::filesystem::path& chosen, const Manifest* manifest) {
    // The data folder itself, a folder in it (the launcher's own client
    // copy) or one that holds it: refused before it is even inspected.
    TRY(tarvex::check_folders_apart(dir, chosen));
    UoCheck check = inspect_uo_dir(chosen, manifest != nullptr ? &manifest->base : nullptr);
    if (!check.ok) return check;
    config.uo_dir = platform::path_text(chosen);
    // The new value stays in memory even when the write fails.
    TRY(save_config(config, dir));
    return check;
}

}  // namespace tarvex
