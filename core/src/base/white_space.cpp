/*
 * Trims and splits UTF-8 text at Unicode white space, decoding characters in place. Malformed or
 * truncated sequences count as text, so they are kept. The results are views into the caller's
 * bytes and copy nothing, so those bytes must outlive them.
 */
#include "base/white_space.hpp"

#include <cstddef>
#include <cstdint>

namespace tarvex {
namespace {

bool is_white_space(std::uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Length of the white-space character starting at `i`, or 0.
std::size_t space_at(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return is_white_space(b0) ? 1 : 0;
    std::size_t len = 0;
    std::uint32_t c = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        c = b0 & 0x0F;
    } else
        return 0;  // every White_Space character fits in three bytes
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b & 0x3F);
    }
    return is_white_space(c) ? len : 0;
}

// Start of the UTF-8 character that ends right before `end`.
std::size_t char_start_before(std::string_view s, std::size_t end) {
    // `end` must be above zero. Going back at most two continuation bytes is enough, since no
    // white space is longer than three bytes; in a longer character the result is a continuation
    // byte, which is no space.
    std::size_t i = end - 1;
    while (i > 0 && end - i < 3 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    return i;
}

}  // namespace

std::string_view trim_white_space(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        const auto n = space_at(s, begin);
        if (n == 0) break;
        begin += n;
    }
    std::size_t end = s.size();
    while (end > begin) {
        const auto start = char_start_before(s, end);
        // The space must fill the whole stretch up to `end`. For 20 80 the start found is the 20,
        // whose length 1 differs from 2, so trimming stops and the stray byte stays.
        if (start < begin || space_at(s, start) != end - start) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

std::vector<std::string_view> split_at_white_space(std::string_view s) {
    std::vector<std::string_view> out;
    // `start` is npos between words. Thus in "a  b" the second space pushes nothing, and no empty
    // pieces arise.
    std::size_t i = 0, start = std::string_view::npos;
    while (i < s.size()) {
        const auto n = space_at(s, i);
        if (n != 0 && start != std::string_view::npos) {
            out.push_back(s.substr(start, i - start));
            start = std::string_view::npos;
        } else if (n == 0 && start == std::string_view::npos) {
            start = i;
        }
        // A byte at a time through text: no continuation byte starts a space.
        i += n != 0 ? n : 1;
    }
    // The last word has no space after it to close it.
    if (start != std::string_view::npos) out.push_back(s.substr(start));
    return out;
}

}  // namespace tarvex
