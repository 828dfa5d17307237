/*
 * Copies the generated file table into an asset set and gives each key ending in ".html", in lower
 * case, its page entry.
 */
#include "config/ui_assets.hpp"

#include "shell/shell_scripts.hpp"

namespace tarvex {

shell::EmbeddedAssets ui_assets() {
    shell::EmbeddedAssets assets;
    auto files = ui_files();
    assets.files.assign(files.begin(), files.end());
    assets.script_hashes = shell::shell_script_hashes();
    for (const auto& f : assets.files)
        if (f.key.ends_with(".html")) assets.page_hashes[std::string(f.key)] = {};
    return assets;
}

}  // namespace tarvex
