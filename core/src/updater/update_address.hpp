#pragma once
// Which addresses the self-update component talks to: https only, unless a
// test has let plain http through.
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace tarvex::updater {

// `what` names the address in the error ("feed", "download").
Status check_update_address(const std::string& address, bool allow_plain_http, std::string_view what);

}  // namespace tarvex::updater
