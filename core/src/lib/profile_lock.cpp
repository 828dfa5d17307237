/*
 * Tries to lock the profile's lock file in the open data folder and separates three outcomes: a
 * failed attempt gives an error naming the file, an empty inner value gives the busy message, and
 * otherwise the lock is moved out to the caller.
 */
#include "lib/profile_lock.hpp"

#include <fmt/format.h>

#include "platform/path_text.hpp"

namespace tarvex {

Result<ProfileLock> lock_profile(const platform::BeneathRoot& data) {
    auto locked = platform::try_lock_file_at(data.fd.get(), PROFILE_LOCK_FILE);
    if (!locked)
        return fail(fmt::format("{} açılamadı: {}", platform::path_text(data.path / PROFILE_LOCK_FILE),
                                locked.error().message));
    if (!*locked) return fail(PROFILE_BUSY_MESSAGE);
    return std::move(**locked);
}

}  // namespace tarvex
