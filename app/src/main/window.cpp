/*
 * Sets up the shell builder, has a helper thread produce the application context, then gives both
 * to the shell, which runs the window. The failures checked on the way end in stop, which prints
 * one line and leaves with status 101.
 */
#include "main/window.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "config/build_app_context.hpp"
#include "config/ui_assets.hpp"
#include "main/commands.hpp"
#include "platform/system_error.hpp"
#include "updater/self_update_shell.hpp"
#include "shell/folder_dialog.hpp"
#include "shell/shell.hpp"

namespace tarvex {

namespace {

constexpr std::size_t CONTEXT_STACK = 8u * 1024u * 1024u;

// _exit runs no exit handlers or static destructors and flushes no stdio buffers, hence the two
// flushes first.
[[noreturn]] void stop(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(101);
}

// Lives on run_window's stack and is shared with the thread by pointer; the join keeps it alive
// long enough and makes `result` readable afterwards.
struct ContextJob {
    shell::EmbeddedAssets assets;
    std::optional<Result<shell::AppContext>> result;
};

// An exception leaving a thread's start function would terminate the process, so each one becomes
// an error in `result`.
void* build_context(void* data) {
    auto* job = static_cast<ContextJob*>(data);
    try {
        job->result = build_app_context(std::move(job->assets));
    } catch (const std::exception& e) {
        job->result = fail(e.what());
    } catch (...) {
        job->result = fail("bilinmeyen hata");
    }
    return nullptr;
}

}  // namespace

void run_window(const std::vector<std::string>&) {
    auto builder = shell::default_shell_builder();
    shell::add_component(builder, shell::folder_dialog_component());
    shell::add_component(builder, updater::self_update_shell_component());
    builder.setup = [](const shell::AppHandle& app) { return setup_app(app); };
    builder.invoke = dispatch_command;

    ContextJob job{ui_assets(), std::nullopt};

    // The context is built on a thread of its own with a large stack, which
    // the main thread joins at once.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, CONTEXT_STACK);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, build_context, &job);
    pthread_attr_destroy(&attr);
    // pthread_create returns its error number instead of setting errno, so rc is what gets
    // translated.
    if (rc != 0) stop("unable to create thread with 8MiB stack: " + platform::errno_text(rc));
    pthread_setname_np(thread, "app-context");
    pthread_join(thread, nullptr);
    if (!job.result || !*job.result)
        stop("the generated application context failed during its creation" +
             (job.result ? ": " + job.result->error().message : std::string()));

    // Coming back from run_shell at all means the window could not be started, so its value is
    // always an error.
    const Error err = shell::run_shell(std::move(builder), std::move(**job.result));
    stop("launcher başlatılamadı: " + err.chain());
}

}  // namespace tarvex
