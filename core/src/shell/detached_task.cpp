/*
 * Runs a task on a thread that is detached at once. An exception from the task ends as a line on
 * stderr; the returned status tells just whether the thread could be started, not how the task
 * went.
 */
#include "shell/detached_task.hpp"

#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>

namespace tarvex::shell {

Status spawn_detached(std::function<void()> task) {
    try {
        std::thread([task = std::move(task)] {
            // A task must not take the process down with it.
            try {
                task();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "görev hatası: %s\n", e.what());
            } catch (...) {
                std::fputs("görev hatası\n", stderr);
            }
        }).detach();
    } catch (const std::system_error& e) {
        return fail("görev başlatılamadı", Error(e.what()));
    }
    return {};
}

}  // namespace tarvex::shell
