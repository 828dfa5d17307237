#pragma once
// The content type that a served front-end file is labelled with.
#include <string>
#include <string_view>

namespace tarvex::shell {

// From the file's extension; for an unknown extension from its first bytes
// (text or binary).
std::string content_type(std::string_view path, std::string_view content);

bool is_html(std::string_view content_type);

}  // namespace tarvex::shell
