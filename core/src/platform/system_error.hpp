#pragma once
// The error of a failed system call: the system's own text for its error
// number, and nothing else. Every failed call of the program is worded
// through here, so the text has one source.
#include <string>
#include <system_error>

#include "base/error.hpp"

namespace tarvex::platform {

// The system's text for the error number `err` ("No such file or directory").
std::string errno_text(int err);

// An error that carries that text only.
Error from_errno(int err);

// The same for errno as it stands at the call.
Error last_error();

// The text of an error the standard library reports as a std::error_code
// (file system and thread calls), and an error that carries it only.
std::string error_code_text(const std::error_code& ec);
Error from_error_code(const std::error_code& ec);

}  // namespace tarvex::platform
