/*
 * Hands out a callback that stores each report with its thread under a mutex, while an atomic
 * counter outside that mutex detects overlapping calls. The callback holds `this`, so the recorder
 * must outlive it.
 */
#include "support/progress_recorder.hpp"

#include <chrono>
#include <utility>

namespace tarvex::testing {

ProgressFn ProgressRecorder::fn() {
    return [this](Progress p) {
        // fetch_add returns the count before this call: 0 when alone, 1 when another report is
        // still inside.
        if (in_call.fetch_add(1) != 0) overlapped = true;
        // A report that lasts a moment lets two at once show.
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        {
            std::lock_guard lock(mutex);
            reports.push_back(std::move(p));
            threads.push_back(std::this_thread::get_id());
        }
        in_call.fetch_sub(1);
    };
}

// Leaves `overlapped` as it is, so an overlap stays visible after the reports are taken.
std::vector<Progress> ProgressRecorder::take() {
    std::lock_guard lock(mutex);
    threads.clear();
    return std::exchange(reports, {});
}

std::vector<std::string> ProgressRecorder::labels() {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (const auto& r : reports) out.push_back(r.label);
    return out;
}

}  // namespace tarvex::testing
