#pragma once
// Everything the shell is run with: the configuration, the package
// information, the embedded front end, the window icon, the shell's page
// scripts and the allow-list of its own operations.
#include <cstdint>
#include <string>
#include <vector>

#include "shell/allow_list.hpp"
#include "shell/app_config.hpp"
#include "shell/embedded_assets.hpp"

namespace tarvex::shell {

struct WindowIcon {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel
};

struct AppContext {
    AppConfig config;
    PackageInfo package;
    EmbeddedAssets assets;
    WindowIcon icon;
    std::vector<std::string> scripts;  // placed in every page of the local origin, in order
    AllowList acl;
};

}  // namespace tarvex::shell
