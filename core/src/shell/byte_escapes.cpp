#include "shell/byte_escapes.hpp"

#include <cstdint>
#include <fmt/format.h>

#include "base/hex.hpp"
#include "base/utf8.hpp"

namespace tarvex::shell {

namespace {

// The four hex digits at `i`, or -1.
long hex4(std::string_view s, std::size_t i) {
    if (i + 4 > s.size()) return -1;
    long v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const int d = hex_digit_value(s[i + k]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

// A noncharacter that stands for an escaped byte while the JSON reader, which
// refuses lone surrogates, reads the call; two hex digits follow it.
constexpr std::string_view MARK = "\xEF\xB7\x90";  // U+FDD0
constexpr std::string_view MARK_ESCAPE = "\\ufdd0";

bool holds_mark(std::string_view text) {
    if (text.find(MARK) != std::string_view::npos) return true;
    for (std::size_t i = 0; i + 6 <= text.size(); ++i)
        if (text[i] == '\\' && text[i + 1] == 'u' && hex4(text, i + 2) == 0xFDD0) return true;
    return false;
}

// Lone "\udc80".."\udcff" escapes inside strings become MARK and the byte's
// two hex digits; everything else is copied.
std::string mark_escapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!in_string) {
            if (c == '"') in_string = true;
            out.push_back(c);
            continue;
        }
        if (c == '"') {
            in_string = false;
            out.push_back(c);
            continue;
        }
        if (c != '\\' || i + 1 >= text.size()) {
            out.push_back(c);
            continue;
        }
        if (text[i + 1] != 'u') {
            out.append(text.substr(i, 2));
            ++i;
            continue;
        }
        const long unit = hex4(text, i + 2);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 12 <= text.size() && text[i + 6] == '\\' && text[i + 7] == 'u') {
            const long low = hex4(text, i + 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                out.append(text.substr(i, 12));
                i += 11;
                continue;
            }
        }
        if (unit >= 0xDC80 && unit <= 0xDCFF) {
            out.append(MARK_ESCAPE);
            out.append(fmt::format("{:02x}", unit - 0xDC00));
            i += 5;
            continue;
        }
        out.append(text.substr(i, 2));
        ++i;
    }
    return out;
}

std::string unmark(const std::string& s) {
    if (s.find(MARK) == std::string::npos) return s;
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (s.compare(i, MARK.size(), MARK) == 0 && i + MARK.size() + 2 <= s.size()) {
            const int hi = hex_digit_value(s[i + MARK.size()]), lo = hex_digit_value(s[i + MARK.size() + 1]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += MARK.size() + 2;
                continue;
            }
        }
        out.push_back(s[i++]);
    }
    return out;
}

void unmark_values(nlohmann::ordered_json& v) {
    if (v.is_string()) {
        v = unmark(v.get_ref<const std::string&>());
    } else if (v.is_array() || v.is_object()) {
        for (auto& child : v) unmark_values(child);
    }
}

}  // namespace

std::string json_string_of_bytes(std::string_view bytes) {
    std::string out = "\"";
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t len = utf8_sequence_length(bytes, i);
        if (len == 0) {
            out += fmt::format("\\udc{:02x}", static_cast<unsigned char>(bytes[i]));
            ++i;
            continue;
        }
        const char c = bytes[i];
        if (len == 1 && (c == '"' || c == '\\')) {
            out.push_back('\\');
            out.push_back(c);
        } else if (len == 1 && static_cast<unsigned char>(c) < 0x20) {
            out += fmt::format("\\u{:04x}", static_cast<unsigned char>(c));
        } else {
            out.append(bytes.substr(i, len));
        }
        i += len;
    }
    out.push_back('"');
    return out;
}

nlohmann::ordered_json parse_with_byte_escapes(std::string_view text) {
    // A call that holds the mark itself is read as it is (its lone
    // surrogates, if any, then make it malformed).
    if (holds_mark(text)) return nlohmann::ordered_json::parse(text, nullptr, false);
    auto value = nlohmann::ordered_json::parse(mark_escapes(text), nullptr, false);
    if (!value.is_discarded()) unmark_values(value);
    return value;
}

}  // namespace tarvex::shell
