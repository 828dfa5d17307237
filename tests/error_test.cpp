/*
 * Checks how an error joins its message with its cause, and which byte strings count as valid
 * UTF-8.
 */
#include <gtest/gtest.h>

#include "base/error.hpp"
#include "base/utf8.hpp"
#include "platform/env.hpp"

using namespace tarvex;

TEST(Error, OutermostMessageAndChain) {
    Error e("indirilemedi: x", Error("HTTP 404"));
    EXPECT_EQ(e.message, "indirilemedi: x");
    ASSERT_NE(e.cause, nullptr);
    EXPECT_EQ(e.chain(), "indirilemedi: x: HTTP 404");
}

TEST(Utf8, ValidAndInvalid) {
    struct Case {
        std::string s;
        bool ok;
    };
    // The rejected ones are a cut-off sequence, an overlong slash, the surrogate U+D800, U+110000
    // just past the last code point, and a byte UTF-8 never uses.
    for (const auto& c : std::vector<Case>{{"", true},
                                           {"Test Ürün-2", true},
                                           {"\xF0\x9F\x98\x80", true},
                                           {"\xC3", false},
                                           {"\xC0\xAF", false},
                                           {"\xED\xA0\x80", false},
                                           {"\xF4\x90\x80\x80", false},
                                           {"\xFF", false}}) {
        EXPECT_EQ(is_valid_utf8(c.s), c.ok) << c.s;
    }
}
