#include "updater/updater.hpp"

#include <fmt/format.h>

#include "platform/own_process.hpp"
#include "updater/update_address.hpp"

namespace tarvex::updater {

std::string running_target() {
#if defined(__x86_64__)
    const char* arch = "x86_64";
#elif defined(__aarch64__)
    const char* arch = "aarch64";
#elif defined(__i386__)
    const char* arch = "i686";
#elif defined(__arm__)
    const char* arch = "armv7";
#else
    const char* arch = "unknown";
#endif
    return fmt::format("linux-{}", arch);
}

std::optional<InstallMode> parse_install_mode(std::string_view text) {
    if (text == "passive") return InstallMode::passive;
    if (text == "basicUi") return InstallMode::basic_ui;
    if (text == "quiet") return InstallMode::quiet;
    return std::nullopt;
}

Result<Updater> obtain_updater(const SelfUpdateComponent& component) {
    const UpdaterConfig& config = component.config;
    Updater u;
    if (config.endpoints.empty()) return fail("the updater has no feed address configured");
    for (const auto& endpoint : config.endpoints) {
        TRY(check_update_address(endpoint, config.allow_plain_http, "feed"));
        u.endpoints.push_back(endpoint);
    }
    auto key = TRY(decode_minisign_key(config.pubkey));
    u.key = key;
    auto current = TRY(SemVer::parse(component.version));
    u.current = std::move(current);
    u.install_mode = config.install_mode.value_or(InstallMode::passive);
    u.target = running_target();
    u.installer_kind = component.installer_kind;
    u.allow_plain_http = config.allow_plain_http;
    u.relaunch = component.relaunch;
    if (!component.executable.empty()) {
        u.executable = component.executable;
    } else {
        auto exe = platform::own_executable();
        if (!exe) return fail(fmt::format("the running program's path is unknown: {}", exe.error().message));
        u.executable = std::move(*exe);
    }
    return u;
}

}  // namespace tarvex::updater
