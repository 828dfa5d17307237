#include "lib/profile_lock.hpp"

#include <fmt/format.h>

#include <system_error>

#include "platform/path_text.hpp"
#include "platform/system_error.hpp"

namespace tarvex {

Result<ProfileLock> lock_profile(const Paths& paths) {
    const std::filesystem::path file = paths.root / PROFILE_LOCK_FILE;
    std::error_code ec;
    std::filesystem::create_directories(paths.root, ec);
    if (ec) return fail(fmt::format("{} açılamadı: {}", platform::path_text(file), platform::error_code_text(ec)));
    auto locked = platform::try_lock_file(file);
    if (!locked) return fail(fmt::format("{} açılamadı: {}", platform::path_text(file), locked.error().message));
    if (!*locked) return fail(PROFILE_BUSY_MESSAGE);
    return std::move(**locked);
}

}  // namespace tarvex
