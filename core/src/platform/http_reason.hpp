#pragma once
#include <string>

namespace tarvex::platform {

// "404 Not Found"; a code without a standard phrase gets "<unknown status code>".
std::string http_status_text(long status);

}  // namespace tarvex::platform
