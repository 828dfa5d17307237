#pragma once
// Errors are values: a message the player may see and an optional cause that
// carries the detail. Only the outermost message is ever shown.
#include <expected>
#include <memory>
#include <string>
#include <utility>

namespace tarvex {

struct Error {
    std::string message;
    std::shared_ptr<const Error> cause;

    Error() = default;
    explicit Error(std::string msg) : message(std::move(msg)) {}
    Error(std::string msg, Error why) : message(std::move(msg)), cause(std::make_shared<const Error>(std::move(why))) {}

    // The message followed by every cause, joined by ": " (for logs and tests only).
    std::string chain() const;
};

// std::expected with an Error, which the caller may not drop unread.
template <class T>
class [[nodiscard]] Result : public std::expected<T, Error> {
    using Base = std::expected<T, Error>;

public:
    using Base::Base;
    Result() = default;
    Result(Base b) : Base(std::move(b)) {}
};
using Status = Result<void>;

inline std::unexpected<Error> fail(std::string msg) { return std::unexpected(Error(std::move(msg))); }
inline std::unexpected<Error> fail(std::string msg, Error cause) {
    return std::unexpected(Error(std::move(msg), std::move(cause)));
}
inline std::unexpected<Error> fail(Error e) { return std::unexpected(std::move(e)); }

// The value of a Result (nothing for a Status), or a return of its error from
// the enclosing function, which gives a Result or a Status.
#define TRY(...)                                                                 \
    ({                                                                           \
        auto tarvex_try_ = (__VA_ARGS__);                                        \
        if (!tarvex_try_) return ::tarvex::fail(std::move(tarvex_try_).error()); \
        *std::move(tarvex_try_);                                                 \
    })

// A fault that consistent data never produces: report it and stop the program.
[[noreturn]] void fatal(const std::string& msg);

}  // namespace tarvex
