/*
 * Lets one claim win: of two simultaneous exchanges, only one reads false.
 */
#include "main/busy_guard.hpp"

namespace tarvex {

Result<BusyGuard> BusyGuard::claim(std::atomic<bool>& flag) {
    if (flag.exchange(true)) return fail(BUSY_MESSAGE);
    return BusyGuard(flag);
}

}  // namespace tarvex
