/*
 * Turns each progress report into compact JSON and emits it as an event through the application
 * handle that the returned function captured.
 */
#include "main/progress_emitter.hpp"

#include "base/json_writer.hpp"

namespace tarvex {

std::string progress_json(const Progress& p) {
    json::Writer w(json::Writer::Layout::Compact);
    w.begin_object();
    w.key("phase");
    w.string(p.phase);
    w.key("label");
    w.string(p.label);
    w.key("done");
    w.uint(p.done);
    w.key("total");
    w.uint(p.total);
    w.end_object();
    return std::move(w).take();
}

ProgressFn make_progress_emitter(const shell::AppHandle& app) {
    return [app](Progress p) {
        // With an empty handle or no emit function the report is dropped before any JSON is built.
        if (!app || !app->emit) return;
        try {
            (void)app->emit(PROGRESS_EVENT, progress_json(p));
        } catch (...) {
            // Undelivered progress never fails the job.
        }
    };
}

}  // namespace tarvex
