// Strict decoding of the site's replies and the JSON written for the page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>

#include "site/site_records.hpp"

namespace {

using namespace tarvex;
using ::testing::StartsWith;

// Converts to an empty std::optional of whatever type a field has, so the tables can write one
// word for an absent string, number, flag or whole expected record.
const std::nullopt_t none = std::nullopt;

// Builds a news item with its three optional fields absent, which is what a body yields when it
// gives just a date and a title.
Duyuru item(std::string date, std::string title) { return Duyuru{std::move(date), std::move(title), none, none, none}; }

TEST(SiteRecordsTest, NewsBodiesThatDecode) {
    struct Case {
        std::string body;
        std::vector<Duyuru> items;
    };
    // The reply and its items may each come as an object or as an array that lists the fields in
    // order. In `[[["d","t"]]]` the outer array is the reply, its first element is the list of
    // items, and the innermost array is one item with date "d" and title "t"; the three fields
    // after them are absent. `[]` leaves the list out and `[[]]` gives an empty one, and both
    // decode to no items.
    const std::vector<Case> cases = {
        {R"({"items":[{"date":"2026-01-02","title":"Yeni"}]})", {item("2026-01-02", "Yeni")}},
        {R"({"items":[{"title":"t","date":"d"}]})", {item("d", "t")}},
        {"{}", {}},
        {"[]", {}},
        {"[[]]", {}},
        {R"({"items":[]})", {}},
        {R"([[["d","t"]]])", {item("d", "t")}},
        {R"({"items":[["d","t",null,"i.png","/n/1"]]})", {Duyuru{"d", "t", none, "i.png", "/n/1"}}},
        {R"({"items":[{"date":"d","title":"t","summary":"s","image":null,"url":"u"}]})",
         {Duyuru{"d", "t", "s", none, "u"}}},
        // Unknown keys are skipped with whatever they hold, as often as they come.
        {R"({"x":{"a":[1,{"b":null}]},"items":[{"date":"d","extra":[1,2],"title":"t","extra":{}}],"x":1})",
         {item("d", "t")}},
        // A skipped string may hold any text, escaped surrogate pairs included.
        {R"({"x":"\ud83d\ude00 \\udc00 ş","items":[]})", {}},
        // Keys are case-sensitive: "Items" is unknown.
        {R"({"Items":null})", {}},
        {" \t\r\n{\"items\":[]} \n", {}},
        {R"({"items":[{"date":"","title":"\u015fey \"x\""}]})", {item("", "şey \"x\"")}},
    };
    for (const auto& c : cases) {
        // Adds the body to the output of a failure in this pass, since all rows share the same
        // assertion lines.
        SCOPED_TRACE(c.body);
        auto got = decode_duyuru_yaniti(c.body);
        // Has to be fatal, because got->items may not be read when decoding failed. It also ends
        // the whole test, so the rows after a failing one are not tried.
        ASSERT_TRUE(got) << got.error().message;
        EXPECT_EQ(got->items, c.items);
    }
}

TEST(SiteRecordsTest, NewsBodiesThatFail) {
    struct Case {
        std::string body;
        std::string message;  // before " at line {} column {}"
    };
    // An absent `items` is accepted but a null one is not, and an item must have both date and
    // title. In array form two elements are enough: one gives "invalid length 1", while a sixth is
    // left over after the five fields and counts as trailing characters. The byte rows cover a
    // UTF-8 byte order mark, which is not skipped, a byte that UTF-8 never uses (ff), a two-byte
    // sequence cut short (c3) and a surrogate encoded as three bytes (ed a0 80).
    const std::vector<Case> cases = {
        {"", "EOF while parsing a value"},
        {"null", "invalid type: null, expected struct DuyuruYaniti"},
        {R"("news")", "invalid type: string \"news\", expected struct DuyuruYaniti"},
        {"4", "invalid type: integer `4`, expected struct DuyuruYaniti"},
        {"\xEF\xBB\xBF{}", "expected value"},
        {R"({"items":null})", "invalid type: null, expected a sequence"},
        {R"({"items":{}})", "invalid type: map, expected a sequence"},
        {R"({"items":[],"items":[]})", "duplicate field `items`"},
        {R"({"items":[{"date":"d","date":"e","title":"t"}]})", "duplicate field `date`"},
        {R"({"items":[{"date":"d","title":"t"},{"date":"d"}]})", "missing field `title`"},
        {R"({"items":[{"title":"t"}]})", "missing field `date`"},
        {R"({"items":[{"date":"d","title":null}]})", "invalid type: null, expected a string"},
        {R"({"items":[{"date":"d","title":7}]})", "invalid type: integer `7`, expected a string"},
        {R"({"items":[{"date":"d","title":"t","url":5}]})", "invalid type: integer `5`, expected a string"},
        {R"({"items":[["d"]]})", "invalid length 1, expected struct Duyuru with 5 elements"},
        {R"({"items":[[]]})", "invalid length 0, expected struct Duyuru with 5 elements"},
        {R"({"items":[["d","t",null,null,null,null]]})", "trailing characters"},
        {R"({"items":["d"]})", "invalid type: string \"d\", expected struct Duyuru"},
        {R"([[],1])", "trailing characters"},
        {R"({"items":[]} {})", "trailing characters"},
        {R"({"items":[]}x)", "trailing characters"},
        {R"({"items":[],})", "trailing comma"},
        {R"({"x":[1,], "items":[]})", "trailing comma"},
        {R"({"items":[)", "EOF while parsing a list"},
        // Not JSON text, also where the record skips the value.
        {"{\"x\":\"\xff\",\"items\":[]}", "invalid unicode code point"},
        {"{\"items\":[{\"date\":\"d\",\"title\":\"t\",\"extra\":[\"a\xc3\"]}]}", "invalid unicode code point"},
        {"{\"\xed\xa0\x80\":1,\"items\":[]}", "invalid unicode code point"},
        {R"({"x":"\udc00","items":[]})", "lone leading surrogate in hex escape"},
        {R"({"x":{"y":"ab\ud800"},"items":[]})", "lone leading surrogate in hex escape"},
        {R"({"x":"\ud800\u0041","items":[]})", "lone leading surrogate in hex escape"},
        {R"({"items":[{"date":"d","title":"\udfff"}]})", "lone leading surrogate in hex escape"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        auto got = decode_duyuru_yaniti(c.body);
        ASSERT_FALSE(got);
        // Appending " at line " pins the end of the message as well: a longer text that merely
        // begins with the expected one would not match.
        EXPECT_THAT(got.error().message, StartsWith(c.message + " at line "));
    }
}

TEST(SiteRecordsTest, ErrorsNameLineAndColumn) {
    // The incomplete item stands on the third line of the body, and the error names that line. The
    // column is left open here; the two checks below pin exact ones.
    auto got = decode_duyuru_yaniti("{\n  \"items\": [\n    {\"date\": \"d\"}\n  ]\n}");
    ASSERT_FALSE(got);
    EXPECT_THAT(got.error().message, StartsWith("missing field `title` at line 3 column "));
    got = decode_duyuru_yaniti("{\"items\": [],\n \"x\": \"ab\xff\"}");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message, "invalid unicode code point at line 2 column 10");
    auto status = decode_durum("{\"online\": 3,\n\n  \"x\": \"\\udc00\"}");
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message, "lone leading surrogate in hex escape at line 3 column 14");
}

TEST(SiteRecordsTest, StatusBodies) {
    struct Case {
        std::string body;
        std::optional<Durum> want;  // none: a decoding error
        std::string message;
    };
    // Both fields may be absent or null, with the same result, so `{}`, `[]` and a pair of nulls
    // all give Durum{}. The number must be an integer that fits 32 unsigned bits: 4294967295 is
    // the largest accepted and 4294967296 is one too many. A number written with a fraction or an
    // exponent is floating point even when it is whole, so 1e3 is refused as `1000.0`. Nothing is
    // converted between types: "12" is no number and 1 is no boolean.
    const std::vector<Case> cases = {
        {"{}", Durum{}, ""},
        {"[]", Durum{}, ""},
        {"[12]", Durum{12, none}, ""},
        {"[12,false]", Durum{12, false}, ""},
        {"[null,true]", Durum{none, true}, ""},
        {R"({"online":0,"up":true})", Durum{0, true}, ""},
        {R"({"up":false,"online":4294967295})", Durum{4294967295u, false}, ""},
        {R"({"online":null,"up":null,"other":"x"})", Durum{}, ""},
        {" {\"online\": 3}\r\n", Durum{3, none}, ""},
        {"null", none, "invalid type: null, expected struct Durum"},
        {R"("up")", none, "invalid type: string \"up\", expected struct Durum"},
        {"[1,true,3]", none, "trailing characters"},
        {R"({"online":4294967296})", none, "invalid value: integer `4294967296`, expected u32"},
        {R"({"online":-1})", none, "invalid value: integer `-1`, expected u32"},
        {R"({"online":1.5})", none, "invalid type: floating point `1.5`, expected u32"},
        {R"({"online":1e3})", none, "invalid type: floating point `1000.0`, expected u32"},
        {R"({"online":"12"})", none, "invalid type: string \"12\", expected u32"},
        {R"({"up":1})", none, "invalid type: integer `1`, expected a boolean"},
        {R"({"up":"true"})", none, "invalid type: string \"true\", expected a boolean"},
        {R"({"up":true,"up":false})", none, "duplicate field `up`"},
        {"{} {}", none, "trailing characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        auto got = decode_durum(c.body);
        // Tests the outer optional only. A row that expects Durum{} still holds a value and takes
        // the success branch, although both of its fields are empty.
        if (c.want) {
            ASSERT_TRUE(got) << got.error().message;
            EXPECT_EQ(*got, *c.want);
        } else {
            ASSERT_FALSE(got);
            EXPECT_THAT(got.error().message, StartsWith(c.message + " at line "));
        }
    }
}

TEST(SiteRecordsTest, NewsForThePage) {
    EXPECT_EQ(news_json({}), "[]");
    // Absent fields are written as null, not left out, so each item carries the same five keys.
    EXPECT_EQ(news_json({item("2026-01-02", "Yeni")}),
              R"([{"date":"2026-01-02","title":"Yeni","summary":null,"image":null,"url":null}])");
    EXPECT_EQ(news_json({Duyuru{"d", "t", "s", "i", "u"}, item("e", "f")}),
              R"([{"date":"d","title":"t","summary":"s","image":"i","url":"u"},)"
              R"({"date":"e","title":"f","summary":null,"image":null,"url":null}])");
    // Standard escaping; every other character goes out as it came.
    EXPECT_EQ(news_json({item("a\"b\\c", "x\ny\t\x01 şğ/</")}),
              R"([{"date":"a\"b\\c","title":"x\ny\t\u0001 şğ/</","summary":null,"image":null,"url":null}])");
}

// The array form exists on the input side only: whichever form was decoded, the output has named
// keys.
TEST(SiteRecordsTest, ArrayFormReachesThePageAsObjects) {
    auto got = decode_duyuru_yaniti(R"([[["d","t"]]])");
    ASSERT_TRUE(got);
    EXPECT_EQ(news_json(got->items), R"([{"date":"d","title":"t","summary":null,"image":null,"url":null}])");
    auto status = decode_durum("[5]");
    ASSERT_TRUE(status);
    EXPECT_EQ(status_json(*status), R"({"online":5,"up":null})");
}

TEST(SiteRecordsTest, StatusForThePage) {
    // No status at all is a bare null, which differs from a status whose two fields are unknown,
    // as on the next line.
    EXPECT_EQ(status_json(none), "null");
    EXPECT_EQ(status_json(Durum{}), R"({"online":null,"up":null})");
    // Zero and false are real values and must not turn into null.
    EXPECT_EQ(status_json(Durum{0, false}), R"({"online":0,"up":false})");
    EXPECT_EQ(status_json(Durum{4294967295u, true}), R"({"online":4294967295,"up":true})");
}

}  // namespace
