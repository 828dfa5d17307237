#pragma once
// Errors are values: a message the player may see and an optional cause that
// carries the detail. Only the outermost message is ever shown.
#include <expected>
#include <memory>
#include <string>

namespace tarvex {

struct Error {
    std::string message;
    std::shared_ptr<const Error> cause;

    Error() = default;
    explicit Error(std::string msg) : message(std::move(msg)) {}
    Error(std::string msg, Error why)
        : message(std::move(msg)), cause(std::make_shared<const Error>(std::move(why))) {}

    // The message followed by every cause, joined by ": " (for logs and tests only).
    std::string chain() const;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string msg) { return std::unexpected(Error(std::move(msg))); }
inline std::unexpected<Error> fail(std::string msg, Error cause) {
    return std::unexpected(Error(std::move(msg), std::move(cause)));
}
inline std::unexpected<Error> fail(Error e) { return std::unexpected(std::move(e)); }

// A fault that consistent data never produces: report it and stop the program.
[[noreturn]] void fatal(const std::string& msg);

}  // namespace tarvex
