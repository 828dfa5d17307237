#include "sync/ordered_reports.hpp"

namespace tarvex {

void OrderedReports::report(std::size_t index, Progress p) {
    std::lock_guard lock(mutex_);
    if (index <= open_)
        out_(std::move(p));
    else
        held_.emplace_back(index, std::move(p));
}

void OrderedReports::placed(std::size_t index) {
    std::lock_guard lock(mutex_);
    if (index + 1 <= open_) return;
    open_ = index + 1;
    // Downloads run one file at a time, so what is held belongs to the files
    // after this one, in plan order; only those now open go out.
    std::size_t sent = 0;
    while (sent < held_.size() && held_[sent].first <= open_) {
        out_(std::move(held_[sent].second));
        ++sent;
    }
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(sent));
}

}  // namespace tarvex
