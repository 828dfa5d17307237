#include "platform/http_head.hpp"

#include <charconv>

namespace tarvex::platform {

bool head_line_is(std::string_view line, std::string_view lower_prefix) {
    if (line.size() < lower_prefix.size()) return false;
    for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
        char c = line[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower_prefix[i]) return false;
    }
    return true;
}

std::optional<long> head_status(std::string_view line) {
    if (!line.starts_with("HTTP/")) return std::nullopt;
    long status = 0;
    const auto space = line.find(' ');
    if (space != std::string_view::npos && line.size() >= space + 4)
        std::from_chars(line.data() + space + 1, line.data() + space + 4, status);
    return status;
}

}  // namespace tarvex::platform
