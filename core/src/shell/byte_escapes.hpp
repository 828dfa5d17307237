#pragma once
// File names on Linux are bytes, the page's strings are UTF-16. A byte of a
// name that is not part of valid UTF-8 crosses to the page as the lone
// surrogate U+DC00 + byte (written "\udcXX" in JSON) and comes back from the
// page as that same escape, so a path the page got from the shell reaches a
// command with its exact bytes.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tarvex::shell {

// `bytes` as a JSON string literal: valid UTF-8 as it is (with the standard
// escapes), every other byte as "\udcXX".
std::string json_string_of_bytes(std::string_view bytes);

// A call's JSON text parsed with every lone "\udc80".."\udcff" escape in a
// string value turned back into its byte; discarded (is_discarded()) when the
// text is not JSON.
nlohmann::ordered_json parse_with_byte_escapes(std::string_view text);

}  // namespace tarvex::shell
