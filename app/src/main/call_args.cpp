/*
 * Fetches a handler's arguments from the call record and words the errors for those that cannot be
 * had.
 */
#include "main/call_args.hpp"

#include <fmt/format.h>

#include "main/app_state.hpp"

namespace tarvex {

namespace {

// For example, set_uo_dir without its key gives "invalid args `path` for command `set_uo_dir`:
// command set_uo_dir missing required key path".
Error arg_error(const shell::CallRecord& call, std::string_view key, std::string_view why) {
    return Error(fmt::format("invalid args `{}` for command `{}`: {}", key, call.name, why));
}

}  // namespace

Result<std::string> text_arg(const shell::CallRecord& call, std::string_view key) {
    const auto& args = call.args;
    // Arguments that are no object, such as null or an array, end in the same missing-key error.
    const auto it = args.is_object() ? args.find(key) : args.end();
    if (!args.is_object() || it == args.end())
        return fail(arg_error(call, key, fmt::format("command {} missing required key {}", call.name, key)));
    if (!it->is_string())
        return fail(arg_error(call, key, fmt::format("invalid type: {}, expected a string", it->type_name())));
    return it->get<std::string>();
}

Result<shell::AppHandle> app_arg(const shell::CallRecord& call) {
    if (!call.app) return fail(arg_error(call, "app", "no application handle"));
    return call.app;
}

// The returned shared_ptr keeps the state alive while the handler works on it.
Result<std::shared_ptr<AppState>> state_arg(const shell::CallRecord& call) {
    auto state = app_state_of(call.app);
    if (!state)
        return fail(
            fmt::format("state not managed for field `state` on command `{}`. You must call `.manage()` "
                        "before using this command",
                        call.name));
    return state;
}

}  // namespace tarvex
