#pragma once
// The application configuration that the web-view shell is started with:
// product identity, its windows, the page's security settings and the
// self-update settings. Built once at start-up, read-only afterwards.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/semver.hpp"

namespace tarvex::shell {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct WindowConfig {
    std::string label = "main";
    std::string url = "index.html";  // start page, relative to the local origin
    std::string title;
    int width = 800;  // inner size, logical pixels
    int height = 600;
    bool center = false;
    bool resizable = true;
    bool decorations = true;
    bool visible = true;
    bool focus = true;
    bool minimizable = true;
    bool maximizable = true;
    bool closable = true;
    bool zoom_hotkeys = false;
    std::optional<Rgba> background;
};

struct SecurityConfig {
    std::string csp;                  // policy of every HTML page, before the shell's additions
    bool allow_csp_additions = true;  // the shell adds what its own scripts need
};

// Read by the self-update component.
struct UpdaterConfig {
    std::vector<std::string> endpoints;       // release feed addresses, TLS only
    std::string pubkey;                       // minisign public key file, base64
    std::optional<std::string> install_mode;  // none: the component's default (passive)
};

struct AppConfig {
    std::string product_name;
    SemVer version;
    std::string version_text;
    std::string identifier;
    std::vector<WindowConfig> windows;
    SecurityConfig security;
    std::string frontend_dist;            // front-end folder, relative to the configuration
    bool global_script_interface = true;  // window.tarvexShell
    std::vector<std::string> bundle_icons;
    std::string bundle_kind;  // installer kind the program is packaged for
    UpdaterConfig updater;
};

struct PackageInfo {
    std::string name;
    SemVer version;
    std::string description;
    std::string authors;
};

}  // namespace tarvex::shell
