#pragma once
// Runs blocking file work on a thread of its own while the caller waits, so
// the caller's thread is never the one doing it. Whatever escapes the work
// comes back as an error value.
#include <exception>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

#include "base/error.hpp"

namespace tarvex {

inline constexpr const char* BLOCKING_TASK_FAILED = "arka plan işi beklenmedik biçimde sona erdi";

template <class T>
Result<T> run_blocking(std::function<Result<T>()> work) {
    std::optional<Result<T>> out;
    try {
        std::thread worker([&] {
            try {
                out.emplace(work());
            } catch (const std::exception& e) {
                out.emplace(std::unexpected(Error(BLOCKING_TASK_FAILED, Error(e.what()))));
            } catch (...) {
                out.emplace(std::unexpected(Error(BLOCKING_TASK_FAILED)));
            }
        });
        worker.join();
    } catch (const std::exception& e) {  // the thread could not be started
        return fail(BLOCKING_TASK_FAILED, Error(e.what()));
    }
    if (!out) return fail(BLOCKING_TASK_FAILED);
    return std::move(*out);
}

}  // namespace tarvex
