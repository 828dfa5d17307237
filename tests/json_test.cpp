#include <gtest/gtest.h>

#include "base/json_reader.hpp"
#include "base/json_writer.hpp"

using namespace tarvex;

namespace {

// A small record with the value kinds the reader offers beyond the manifest's.
struct Probe {
    std::optional<std::uint32_t> online;
    std::optional<bool> up;
    std::int64_t t = 0;
};

Result<Probe> read_probe(std::string_view text) {
    static constexpr json::FieldSpec kFields[] = {{"online", false}, {"up", false}, {"t", false}};
    static constexpr json::RecordSpec kSpec{"Probe", kFields};
    json::Reader r(text);
    Probe p;
    auto s = r.read_record(kSpec, [&](std::size_t i) -> Status {
        switch (i) {
            case 0: return r.read_optional(p.online, [&](std::uint32_t& v) { return r.read_uint(v); });
            case 1: return r.read_optional(p.up, [&](bool& v) { return r.read_bool(v); });
            default: return r.read_int64(p.t);
        }
    });
    if (s) s = r.finish();
    if (!s) return std::unexpected(s.error());
    return p;
}

std::string fault(const Result<Probe>& r) {
    if (r) return "decoded";
    return r.error().message.substr(0, r.error().message.rfind(" at line "));
}

}  // namespace

TEST(JsonReader, OptionalBooleanAndSignedValues) {
    auto p = read_probe(R"({"online":4294967295,"up":false,"t":-9223372036854775808})");
    ASSERT_TRUE(p) << p.error().message;
    EXPECT_EQ(p->online, 4294967295u);
    EXPECT_EQ(p->up, false);
    EXPECT_EQ(p->t, INT64_MIN);

    p = read_probe("[null,null]");
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->online || p->up);
    p = read_probe("[]");
    ASSERT_TRUE(p);

    struct Case {
        std::string in, message;
    };
    for (const auto& c : std::vector<Case>{
             {R"({"online":4294967296})", "invalid value: integer `4294967296`, expected u32"},
             {R"({"online":"3"})", "invalid type: string \"3\", expected u32"},
             {R"({"up":1})", "invalid type: integer `1`, expected a boolean"},
             {R"({"t":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
             {R"({"t":1.5})", "invalid type: floating point `1.5`, expected i64"},
             {"[1,true,0,4]", "trailing characters"},
             {"true", "invalid type: boolean `true`, expected struct Probe"},
             {R"("a\"b\\c\n")", R"(invalid type: string "a\"b\\c\n", expected struct Probe)"},
         }) {
        EXPECT_EQ(fault(read_probe(c.in)), c.message) << c.in;
    }
}

TEST(JsonReader, FixedLengthTuples) {
    auto read = [](std::string_view text) -> std::string {
        json::Reader r(text);
        std::uint64_t a = 0;
        std::string b;
        auto s = r.read_tuple(2, [&](std::size_t i) { return i == 0 ? r.read_uint(a) : r.read_string(b); });
        if (s) s = r.finish();
        if (!s) return s.error().message.substr(0, s.error().message.rfind(" at line "));
        return std::to_string(a) + b;
    };
    EXPECT_EQ(read(R"([7, "x"])"), "7x");
    EXPECT_EQ(read(R"([7])"), "invalid length 1, expected a tuple of size 2");
    EXPECT_EQ(read(R"([7,"x",1])"), "trailing characters");
    EXPECT_EQ(read(R"({"a":7})"), "invalid type: map, expected a tuple of size 2");
}

TEST(JsonWriter, PrettyLayout) {
    json::Writer w;
    w.begin_object();
    w.key("a");
    w.null();
    w.key("empty");
    w.begin_object();
    w.end_object();
    w.key("list");
    w.begin_array();
    w.uint(18446744073709551615u);
    w.int64(-5);
    w.begin_array();
    w.end_array();
    w.boolean(true);
    w.end_array();
    w.key("map");
    w.begin_object();
    w.key("k");
    w.string("v");
    w.end_object();
    w.end_object();
    EXPECT_EQ(w.text(),
              "{\n"
              "  \"a\": null,\n"
              "  \"empty\": {},\n"
              "  \"list\": [\n"
              "    18446744073709551615,\n"
              "    -5,\n"
              "    [],\n"
              "    true\n"
              "  ],\n"
              "  \"map\": {\n"
              "    \"k\": \"v\"\n"
              "  }\n"
              "}");
}

TEST(JsonWriter, CompactLayoutAndEscapes) {
    json::Writer w(json::Writer::Layout::Compact);
    w.begin_object();
    w.key("s");
    w.string("\"\\/\b\t\n\f\r\x01\x1f\x7f C:\\UO Ürün");
    w.key("o");
    w.optional_string(std::nullopt);
    w.key("l");
    w.begin_array();
    w.string("a");
    w.string("b");
    w.end_array();
    w.end_object();
    EXPECT_EQ(std::move(w).take(),
              "{\"s\":\"\\\"\\\\/\\b\\t\\n\\f\\r\\u0001\\u001f\x7f C:\\\\UO "
              "\xC3\x9Cr\xC3\xBCn\",\"o\":null,\"l\":[\"a\",\"b\"]}");
}

// Bytes that are not UTF-8 (a damaged name, say) must not make the file
// unreadable for the strict reader: they are written as U+FFFD.
TEST(JsonWriter, InvalidUtf8BecomesReplacementCharacters) {
    for (const auto layout : {json::Writer::Layout::Pretty, json::Writer::Layout::Compact}) {
        json::Writer w(layout);
        w.string(
            "a\xFF"
            "b\xC3");
        EXPECT_EQ(w.text(),
                  "\"a\xEF\xBF\xBD"
                  "b\xEF\xBF\xBD\"");
    }
    std::string out;
    json::append_escaped(out, "\xC0\xAF");
    EXPECT_EQ(out, "\"\xEF\xBF\xBD\xEF\xBF\xBD\"");
}
