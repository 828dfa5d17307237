/*
 * Passes a command's result to one of the call's two callbacks; where that callback is empty, the
 * answer is dropped silently.
 */
#include "main/answer.hpp"

#include "base/json_writer.hpp"

namespace tarvex {

std::string error_json(const Error& e) {
    std::string out;
    json::append_escaped(out, e.message);
    return out;
}

void answer(shell::CallRecord& call, const Result<std::string>& result) {
    if (result) {
        if (call.resolve) call.resolve(*result);
    } else if (call.reject) {
        call.reject(error_json(result.error()));
    }
}

}  // namespace tarvex
