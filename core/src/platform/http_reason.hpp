#pragma once
#include <string>

namespace tarvex {

// "404 Not Found"; a code without a standard phrase gets "<unknown status code>".
std::string http_status_text(long status);

}  // namespace tarvex
