#pragma once
// The progress function of a job: every report of the update engine becomes
// one event "progress" for the page.
#include <string>

#include "shell/shell_app.hpp"
#include "sync/progress.hpp"

namespace tarvex {

inline constexpr const char* PROGRESS_EVENT = "progress";

// {"phase":..,"label":..,"done":..,"total":..}, compact.
std::string progress_json(const Progress& p);

// Keeps its own reference to `app`; an event the shell cannot deliver is
// dropped without a word, so the engine never learns of it.
ProgressFn make_progress_emitter(const shell::AppHandle& app);

}  // namespace tarvex
