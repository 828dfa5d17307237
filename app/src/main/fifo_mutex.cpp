#include "main/fifo_mutex.hpp"

namespace tarvex {

void FifoMutex::lock() {
    std::unique_lock g(m_);
    const std::uint64_t ticket = next_ticket_++;
    cv_.wait(g, [&] { return serving_ == ticket; });
}

void FifoMutex::unlock() {
    {
        std::lock_guard g(m_);
        ++serving_;
    }
    // Every waiter checks its own ticket; only the next one goes on.
    cv_.notify_all();
}

std::uint64_t FifoMutex::queued() const {
    std::lock_guard g(m_);
    return next_ticket_ - serving_;
}

}  // namespace tarvex
