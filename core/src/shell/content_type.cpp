/*
 * Labels a file by the lower-cased text after the last dot of its file name, and looks at the
 * content when there is no dot or the table does not have that extension.
 */
#include "shell/content_type.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace tarvex::shell {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 17> TYPES{{
    {"html", "text/html"},
    {"htm", "text/html"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"css", "text/css"},
    {"json", "application/json"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"ico", "image/vnd.microsoft.icon"},
    {"woff2", "font/woff2"},
    {"woff", "font/woff"},
    {"ttf", "font/ttf"},
    {"txt", "text/plain"},
}};

}  // namespace

std::string content_type(std::string_view path, std::string_view content) {
    // Cutting at the last slash first keeps a dot in a folder name from counting: "/v1.2/readme"
    // has no extension and goes on to the content check.
    auto slash = path.rfind('/');
    auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (auto dot = name.rfind('.'); dot != std::string_view::npos) {
        std::string ext(name.substr(dot + 1));
        std::ranges::transform(ext, ext.begin(), [](unsigned char c) { return std::tolower(c); });
        for (auto [e, type] : TYPES)
            if (e == ext) return std::string(type);
    }
    auto head = content.substr(0, 512);
    // A control byte outside 0x09 to 0x0d makes the file binary. Taken as unsigned, bytes from
    // 0x80 up pass, so UTF-8 stays text; empty content is text too.
    bool binary = std::ranges::any_of(head, [](unsigned char c) { return c < 0x09 || (c > 0x0d && c < 0x20); });
    return binary ? "application/octet-stream" : "text/plain";
}

bool is_html(std::string_view type) { return type == "text/html"; }

}  // namespace tarvex::shell
