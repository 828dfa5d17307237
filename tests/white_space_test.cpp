#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "base/white_space.hpp"

using namespace tarvex;

namespace {

using Pieces = std::vector<std::string_view>;

TEST(WhiteSpace, TrimAndSplitTable) {
    struct Case {
        std::string_view text, trimmed;
        Pieces pieces;
    } cases[] = {
        {"", "", {}},
        {" \t\r\n", "", {}},
        {"GET /x HTTP/1.1\r\n", "GET /x HTTP/1.1", {"GET", "/x", "HTTP/1.1"}},
        {"  a  b  ", "a  b", {"a", "b"}},
        // No-break space, ideographic space, line separator, next line.
        {"\xC2\xA0"
         "a\xE3\x80\x80"
         "b\xE2\x80\xA8",
         "a\xE3\x80\x80"
         "b",
         {"a", "b"}},
        {"\xC2\x85"
         "a",
         "a",
         {"a"}},
        // Text of other scripts, four-byte forms included, is never space.
        {"\xC4\x9F\xC3\xBC \xF0\x9F\x98\x80",
         "\xC4\x9F\xC3\xBC \xF0\x9F\x98\x80",
         {"\xC4\x9F\xC3\xBC", "\xF0\x9F\x98\x80"}},
        // Bytes that are not UTF-8 count as text: a lone A0 is no space.
        {"\xA0"
         "a\xA0",
         "\xA0"
         "a\xA0",
         {"\xA0"
          "a\xA0"}},
        {"a\xE3\x80", "a\xE3\x80", {"a\xE3\x80"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.text;
        EXPECT_EQ(split_at_white_space(c.text), c.pieces) << c.text;
    }
}

}  // namespace
