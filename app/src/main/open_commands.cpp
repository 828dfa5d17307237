#include "main/open_commands.hpp"

#include <fmt/format.h>

#include "platform/spawn.hpp"

namespace tarvex {

namespace {

// The target is one argument vector element: no shell, no quoting to get wrong.
Status open_with_system(const std::string& target) {
    TRY(platform::spawn_program(SYSTEM_OPENER, {target}));
    return {};
}

}  // namespace

Status open_external(const std::string& url) {
    if (!url.starts_with("http://") && !url.starts_with("https://"))
        return fail(fmt::format("desteklenmeyen adres: {}", url));
    return open_with_system(url);
}

Result<std::string> open_profile_command(AppState& state) {
    {
        std::lock_guard lock(state.launcher_lock);
        TRY(open_with_system(state.launcher.paths.root.string()));
    }
    return std::string("null");
}

Result<std::string> disari_ac_command(const std::string& url) {
    TRY(open_external(url));
    return std::string("null");
}

}  // namespace tarvex
