#include "platform/system_error.hpp"

#include <cerrno>
#include <system_error>

namespace tarvex::platform {

// The generic category words the number as strerror does, without its shared buffer.
std::string errno_text(int err) { return std::generic_category().message(err); }

Error from_errno(int err) { return Error(errno_text(err)); }

Error last_error() { return from_errno(errno); }

std::string error_code_text(const std::error_code& ec) { return ec.message(); }

Error from_error_code(const std::error_code& ec) { return Error(error_code_text(ec)); }

}  // namespace tarvex::platform
