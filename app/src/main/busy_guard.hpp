#pragma once
// At most one job (update, play, repair) at a time: a second one is refused at
// once, never queued.
#include <atomic>

#include "base/error.hpp"

namespace tarvex {

inline constexpr const char* BUSY_MESSAGE = "Zaten bir işlem sürüyor";

class BusyGuard {
public:
    // One atomic exchange; fails with BUSY_MESSAGE when the flag was set, and
    // then leaves it set for the job that owns it.
    static Result<BusyGuard> claim(std::atomic<bool>& flag);

    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
    BusyGuard(BusyGuard&& o) noexcept : flag_(o.flag_) { o.flag_ = nullptr; }
    BusyGuard& operator=(BusyGuard&&) = delete;
    ~BusyGuard() {
        if (flag_ != nullptr) flag_->store(false);
    }

private:
    explicit BusyGuard(std::atomic<bool>& flag) : flag_(&flag) {}
    std::atomic<bool>* flag_;
};

}  // namespace tarvex
