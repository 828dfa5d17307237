// Path bytes between the shell and the page: what goes out as text comes back
// as the same bytes, and nothing else in a call is changed.
#include <gtest/gtest.h>

#include "shell/byte_escapes.hpp"

namespace tarvex::shell {
namespace {

TEST(ByteEscapes, PathBytesGoOutAsJsonAndComeBackWhole) {
    const std::string names[] = {
        "/home/oyuncu/Ultima Online",
        "/home/oyuncu/Klasör \"yeni\"\\eski\t",
        "/mnt/UO \xff\xfe",
        "/mnt/Kla\xf6s",                // a Latin-1 byte
        "/mnt/\xed\xa0\x80",            // an encoded surrogate is not UTF-8
        "/mnt/\xc0\xaf",                // an overlong slash
        "/mnt/\xf4\x90\x80\x80",        // past U+10FFFF
        "/mnt/\xe2\x82",                // cut short
        "/mnt/\xf0\x9f\x98\x80 tamam",  // a real four-byte character
    };
    for (const auto& name : names) {
        const std::string text = json_string_of_bytes(name);
        // What the page sends back: its JSON.stringify writes lone surrogates
        // as escapes, which is what the shell wrote.
        const auto call = parse_with_byte_escapes("{\"cmd\":\"set_uo_dir\",\"args\":{\"path\":" + text + "}}");
        ASSERT_FALSE(call.is_discarded()) << text;
        EXPECT_EQ(call["args"]["path"].get<std::string>(), name) << text;
    }
    EXPECT_EQ(json_string_of_bytes("a\xff"), "\"a\\udcff\"");
    EXPECT_EQ(json_string_of_bytes("ö\n"), "\"ö\\u000a\"");
}

TEST(ByteEscapes, OtherEscapesAndOddCallsAreLeftAsTheyAre) {
    struct Case {
        const char* text;
        const char* path;  // nullptr: not JSON
    };
    const Case cases[] = {
        {R"({"path":"\ud83d\ude00"})", "\xf0\x9f\x98\x80"},
        {R"({"path":"\\udcff"})", "\\udcff"},       // an escaped backslash, not an escape
        {R"({"path":"\udc7f"})", nullptr},          // not a byte a name can hold
        {R"({"path":"\ud800"})", nullptr},          // a lone high surrogate
        {R"({"path":"\ufdd0ff\udcff"})", nullptr},  // holds the stand-in itself: read as it is
        {R"({"path":"\udcff", "n": 2})", "\xff"},
        {"{\"path\":", nullptr},
    };
    for (const auto& c : cases) {
        const auto v = parse_with_byte_escapes(c.text);
        if (!c.path) {
            EXPECT_TRUE(v.is_discarded()) << c.text;
            continue;
        }
        ASSERT_FALSE(v.is_discarded()) << c.text;
        EXPECT_EQ(v["path"].get<std::string>(), c.path) << c.text;
    }
}

}  // namespace
}  // namespace tarvex::shell
