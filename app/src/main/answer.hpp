#pragma once
// Answering a page call: a success is the result's JSON text, a failure the
// error's outermost message alone, as a JSON string (never its causes).
#include <string>

#include "base/error.hpp"
#include "shell/shell_app.hpp"

namespace tarvex {

// The JSON string of `e.message`.
std::string error_json(const Error& e);

// Resolves with `result` or rejects with its error; each call answered once.
void answer(shell::CallRecord& call, const Result<std::string>& result);

}  // namespace tarvex
