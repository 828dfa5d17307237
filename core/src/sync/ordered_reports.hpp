#pragma once
// The reports of an update run's rebuilds, file after file: a file's chunks
// may download while the files before it are still being written, but its
// reports reach the run's callback only once every file before it is in
// place. Reports of a file after one that failed never do.
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

#include "sync/progress.hpp"

namespace tarvex {

struct OrderedReports {
    explicit OrderedReports(ProgressFn out) : out_(std::move(out)) {}
    OrderedReports(const OrderedReports&) = delete;
    OrderedReports& operator=(const OrderedReports&) = delete;

    // A report of file `index` (files counted from 0 in plan order).
    void report(std::size_t index, Progress p);
    // File `index` and every file before it are in place: the reports held
    // for the file after it go out, in the order they came.
    void placed(std::size_t index);

private:
    std::mutex mutex_;  // also keeps two calls of the callback apart
    ProgressFn out_;
    std::size_t open_ = 0;  // reports of files up to this one go out at once
    std::vector<std::pair<std::size_t, Progress>> held_;
};

}  // namespace tarvex
