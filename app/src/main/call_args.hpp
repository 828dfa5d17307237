#pragma once
// Arguments of one page call, taken by key. A missing key or a value of the
// wrong type gives the shell's argument error, which names the key and the
// command; the handler must not run then.
#include <memory>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "shell/shell_app.hpp"

namespace tarvex {

struct AppState;

// A JSON string under `key` of the call's argument object.
Result<std::string> text_arg(const shell::CallRecord& call, std::string_view key);
// The application handle (key "app").
Result<shell::AppHandle> app_arg(const shell::CallRecord& call);
// The managed AppState (key "state").
Result<std::shared_ptr<AppState>> state_arg(const shell::CallRecord& call);

}  // namespace tarvex
