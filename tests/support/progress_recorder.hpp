#pragma once
// Records the progress reports of a run, from whatever threads make them,
// and notes when two reports were made at the same time.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sync/progress.hpp"

namespace tarvex::testing {

struct ProgressRecorder {
    std::mutex mutex;
    std::vector<Progress> reports;
    std::vector<std::thread::id> threads;  // the thread of each report
    std::atomic<int> in_call{0};
    std::atomic<bool> overlapped{false};  // two reports were in progress at once

    ProgressFn fn();
    std::vector<Progress> take();  // the reports so far, forgotten here
    std::vector<std::string> labels();
};

}  // namespace tarvex::testing
