#include "shell/app_config.hpp"

#include <cctype>
#include <charconv>
#include <string_view>

namespace tarvex::webview {

namespace {

bool read_number(std::string_view part, std::uint64_t& out) {
    if (part.empty() || (part.size() > 1 && part[0] == '0')) return false;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), out);
    return ec == std::errc() && end == part.data() + part.size();
}

bool identifiers_ok(std::string_view s) {
    if (s.empty()) return false;
    std::size_t start = 0;
    while (true) {
        auto dot = s.find('.', start);
        auto id = s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (id.empty()) return false;
        for (char c : id)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-')) return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

}  // namespace

std::optional<SemVer> parse_semver(const std::string& text) {
    std::string_view s = text;
    SemVer v;
    if (auto plus = s.find('+'); plus != std::string_view::npos) {
        v.build = std::string(s.substr(plus + 1));
        if (!identifiers_ok(v.build)) return std::nullopt;
        s = s.substr(0, plus);
    }
    if (auto dash = s.find('-'); dash != std::string_view::npos) {
        v.pre = std::string(s.substr(dash + 1));
        if (!identifiers_ok(v.pre)) return std::nullopt;
        s = s.substr(0, dash);
    }
    auto d1 = s.find('.');
    if (d1 == std::string_view::npos) return std::nullopt;
    auto d2 = s.find('.', d1 + 1);
    if (d2 == std::string_view::npos) return std::nullopt;
    if (!read_number(s.substr(0, d1), v.major) || !read_number(s.substr(d1 + 1, d2 - d1 - 1), v.minor) ||
        !read_number(s.substr(d2 + 1), v.patch))
        return std::nullopt;
    return v;
}

}  // namespace tarvex::webview
