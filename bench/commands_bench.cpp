// The window commands' cheap paths: a job refused while another runs (the
// dispatcher, the claim and the answer), and one progress event.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "main/app_state.hpp"
#include "main/commands.hpp"
#include "main/progress_emitter.hpp"

using namespace tarvex;

namespace {

// Spawn runs the task on the calling thread before it returns, so work a command hands over ends
// inside the timed iteration. Emit reports success without a window.
shell::AppHandle inline_shell() {
    auto app = std::make_shared<shell::ShellApp>();
    app->spawn = [](std::function<void()> task) { task(); };
    app->emit = [](const std::string&, const std::string& payload) {
        benchmark::DoNotOptimize(payload.data());
        return true;
    };
    return app;
}

void BM_RefusedJob(benchmark::State& st) {
    shell::AppHandle app = inline_shell();
    Launcher launcher;
    launcher.paths.root = std::filesystem::temp_directory_path() / "tarvex-bench-unused";
    auto state = std::make_shared<AppState>(std::move(launcher));
    // Not cleared anywhere in the loop, so each "play" meets a running job.
    state->busy = true;  // as while an update runs
    app->manage(state);
    std::size_t answered = 0;
    for (auto _ : st) {
        // The record is moved into the dispatcher, so each iteration builds a new one and that
        // cost is part of the result.
        shell::CallRecord call;
        call.name = "play";
        call.app = app;
        // Summing the sizes uses the answer's text.
        call.reject = [&](std::string json) { answered += json.size(); };
        benchmark::DoNotOptimize(dispatch_command(std::move(call)));
    }
    benchmark::DoNotOptimize(answered);
    app->emit = nullptr;
    app->spawn = nullptr;
}
BENCHMARK(BM_RefusedJob);

void BM_ProgressEvent(benchmark::State& st) {
    shell::AppHandle app = inline_shell();
    const ProgressFn emit = make_progress_emitter(app);
    // Quotes and multi-byte UTF-8 letters keep the event from being measured on plain ASCII alone.
    const Progress p{"patch", "Data/art.mul \"Güncelleniyor\" çğışöü", 123456789, 987654321};
    for (auto _ : st) emit(p);
    app->emit = nullptr;
}
BENCHMARK(BM_ProgressEvent);

}  // namespace
