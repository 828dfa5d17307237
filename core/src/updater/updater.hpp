#pragma once
// The shell's self-update component: an updater built from the application's
// self-update settings and the running version, which checks the release feed,
// downloads a release and verifies its minisign signature before anything is
// installed.
//
// On Linux there is no installer program: the verified download is the new
// executable itself. It is written beside the running one and renamed over it,
// and the program is then started again (see update_install.hpp).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "updater/minisign.hpp"
#include "base/semver.hpp"
#include "base/version.hpp"

namespace tarvex::updater {

// How an installer is asked to run. Linux has no installer, so the mode is
// kept for the configuration's sake and changes nothing there.
enum class InstallMode { passive, basic_ui, quiet };

// "passive", "basicUi" or "quiet", as the configuration writes the mode.
std::optional<InstallMode> parse_install_mode(std::string_view text);

// The `updater` section of the application configuration.
struct UpdaterConfig {
    std::vector<std::string> endpoints;       // feed addresses, tried in order
    std::string pubkey;                       // base64 of a minisign public-key file
    std::optional<InstallMode> install_mode;  // none: passive
    // Tests only: lets plain http addresses through (a 127.0.0.1 fixture).
    // The product's configuration never sets it.
    bool allow_plain_http = false;
};

// What the shell hands its self-update component once at start.
struct SelfUpdateComponent {
    UpdaterConfig config;
    std::string version;                        // the running version, a semantic version
    std::optional<std::string> installer_kind;  // the packaging's installer kind mark, if any
    std::filesystem::path executable;           // what an install replaces; empty: the running program
    // Starts the installed program; empty: the executable with this process's
    // arguments, in a session of its own.
    std::function<Status(const std::filesystem::path& exe)> relaunch;
};

// A launcher build is tens of megabytes; a download claiming or bringing more
// than this is refused.
inline constexpr std::uint64_t UPDATE_SIZE_LIMIT = 256ull * 1024 * 1024;

struct Updater {
    std::vector<std::string> endpoints;
    MinisignKey key;
    InstallMode install_mode = InstallMode::passive;
    SemVer current;
    std::string target;  // "{os}-{arch}", e.g. "linux-x86_64"
    std::optional<std::string> installer_kind;
    bool allow_plain_http = false;
    std::filesystem::path executable;
    std::function<Status(const std::filesystem::path& exe)> relaunch;
    // The largest download taken, and how long a transfer may stay under
    // 1 KiB/s before it is abandoned; tests lower both.
    std::uint64_t max_download = UPDATE_SIZE_LIMIT;
    long low_speed_seconds = 60;
};

// The platform key of the running system.
std::string running_target();

Result<Updater> obtain_updater(const SelfUpdateComponent& component);

// The user agent of the component's requests.
inline constexpr const char* UPDATER_USER_AGENT = "tarvex-launcher-updater/" TARVEX_VERSION;

}  // namespace tarvex::updater
