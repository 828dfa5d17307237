#include "main/open_commands.hpp"

#include <fmt/format.h>

#include "platform/spawn.hpp"

namespace tarvex {

namespace {

// The target is one argument vector element: no shell, no quoting to get wrong.
Status open_with_system(const std::string& target) {
    auto started = platform::spawn_program(SYSTEM_OPENER, {target});
    if (!started) return fail(std::move(started.error()));
    return {};
}

}  // namespace

Status open_external(const std::string& url) {
    if (!url.starts_with("http://") && !url.starts_with("https://"))
        return fail(fmt::format("desteklenmeyen adres: {}", url));
    return open_with_system(url);
}

Result<std::string> open_profile_command(AppState& state) {
    Status opened;
    {
        std::lock_guard lock(state.launcher_lock);
        opened = open_with_system(state.launcher.paths.root.string());
    }
    if (!opened) return fail(std::move(opened.error()));
    return std::string("null");
}

Result<std::string> disari_ac_command(const std::string& url) {
    if (auto opened = open_external(url); !opened) return fail(std::move(opened.error()));
    return std::string("null");
}

}  // namespace tarvex
