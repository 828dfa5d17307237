#pragma once
// A mutex that serves waiters strictly in the order in which they asked (a
// ticket lock). A waiter blocks its own thread only; the commands run each on
// a task thread of their own, so nothing else is held up.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tarvex {

class FifoMutex {
public:
    FifoMutex() = default;
    FifoMutex(const FifoMutex&) = delete;
    FifoMutex& operator=(const FifoMutex&) = delete;

    void lock();
    void unlock();

    // Holders and waiters together; for tests that must know a call queued.
    std::uint64_t queued() const;

private:
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::uint64_t next_ticket_ = 0;
    std::uint64_t serving_ = 0;
};

}  // namespace tarvex
