#pragma once
// One update, repair or play run per profile: the run holds an exclusive lock
// on a file in the data folder, so a second launcher on the same profile
// stops at once instead of removing the first one's files. Reading commands
// (status, the window's pre-flight) take no lock.
#include "base/error.hpp"
#include "platform/beneath.hpp"
#include "platform/file_lock.hpp"

namespace tarvex {

inline constexpr const char* PROFILE_LOCK_FILE = "launcher.lock";
inline constexpr const char* PROFILE_BUSY_MESSAGE =
    "Bu profilde başka bir Tarvex başlatıcısı çalışıyor; o işlem bitince yeniden deneyin";

using ProfileLock = platform::FileLock;

// In the data folder as a run opened it (Paths::open_data_dir); a link at the
// lock file's name is refused, not followed. Fails with PROFILE_BUSY_MESSAGE
// while another run holds the lock, and with "<lock file> açılamadı: <system
// text>" when the lock file cannot be opened.
Result<ProfileLock> lock_profile(const platform::BeneathRoot& data);

}  // namespace tarvex
