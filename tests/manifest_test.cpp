/*
 * Checks what Manifest::from_json accepts, which defaults it fills in, and the exact wording and
 * position of its faults. Many inputs start from Doc, which holds a valid document as separate
 * JSON fragments; a helper swaps one fragment and text() joins them. Decoded results are compared
 * with expected records or with another spelling of the same document. The table of rejected
 * inputs goes through fault(), which strips the position so that bare messages can be listed, and
 * the last test covers positions.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "lib/manifest.hpp"
#include "support/fixture_process.hpp"

using namespace tarvex;

namespace {

using tarvex::testing::read_fixture;

// These three records hold just their required members, so documents built from them also exercise
// the defaults.
const std::string kShard = R"({"name":"T","host":"h","port":2593,"client_version":"7"})";
const std::string kCuo = R"({"version":"1","platforms":{}})";
const std::string kBase = R"({"required":[]})";

// Each member is raw JSON text, pasted in without quoting or checks, so a test can put a malformed
// value such as `07` or `1.` into an otherwise valid document.
struct Doc {
    std::string schema = "1";
    std::string shard = kShard;
    std::string cuo = kCuo;
    std::string base = kBase;
    std::string patch = "[]";
    std::string tail;  // more members, each starting with ','
    std::string text() const {
        return R"({"schema":)" + schema + R"(,"generated":"g","channel":"live","shard":)" + shard + R"(,"classicuo":)" +
               cuo + R"(,"base":)" + base + R"(,"patch":)" + patch + tail + "}";
    }
};

// The member pointer picks the fragment to replace; the others keep their valid defaults, so a
// fault can be traced to the replaced one.
Doc with(std::string Doc::*field, std::string s) {
    Doc d;
    d.*field = std::move(s);
    return d;
}
Doc with_shard(std::string s) { return with(&Doc::shard, std::move(s)); }
Doc with_patch(std::string s) { return with(&Doc::patch, std::move(s)); }
Doc with_schema(std::string s) { return with(&Doc::schema, std::move(s)); }
Doc with_tail(std::string s) { return with(&Doc::tail, std::move(s)); }

// The message without its position; checks that the position is there.
std::string fault(const Result<Manifest>& r) {
    // An unexpected success becomes a text that matches no message in the table, so it is reported
    // as a mismatch and error() isn't called on a value.
    if (r) return "decoded";
    const auto& m = r.error().message;
    const auto at = m.rfind(" at line ");
    EXPECT_NE(at, std::string::npos) << m;
    EXPECT_NE(m.find(" column ", at), std::string::npos) << m;
    EXPECT_EQ(r.error().cause, nullptr);
    return m.substr(0, at);
}

// A patch list with one file. Size and chunks are passed as text, so values like `-1` or `null`
// can be tried.
std::string patch_file(const std::string& size, const std::string& chunks = "[]") {
    return R"([{"path":"a","size":)" + size + R"(,"sha256":"x","chunks":)" + chunks + "}]";
}

}  // namespace

TEST(Manifest, DecodesEveryRecord) {
    auto m = Manifest::from_json(read_fixture("json/manifest.json"));
    ASSERT_TRUE(m) << m.error().message;
    EXPECT_EQ(m->schema, 1u);
    EXPECT_EQ(m->generated, "2026-12-01T10:00:00Z");
    EXPECT_EQ(m->channel, "live");
    EXPECT_EQ(m->shard, (Shard{"Tarvex", "oyun.tarvex.com", 2593, "7.0.95.0", 0, "https://tarvex.com/haberler",
                               "https://tarvex.com", "https://discord.gg/tarvex", "#c8a040"}));
    EXPECT_EQ(m->classicuo.version, "1.1.0.0");
    ASSERT_EQ(m->classicuo.platforms.size(), 2u);
    EXPECT_EQ(m->classicuo.platforms.begin()->first, "linux-x64");  // sorted map
    EXPECT_EQ(m->classicuo.platforms.at("win-x64"), (Artifact{"/cuo/ClassicUO-win-x64.zip", "aa11", 31457280}));
    EXPECT_EQ(m->base.required, (std::vector<std::string>{"art.mul", "artidx.mul"}));
    EXPECT_EQ(m->base.clone_globs, (std::vector<std::string>{"*.mul", "*.uop"}));
    EXPECT_EQ(m->base.fingerprint, (std::vector<FileFp>{{"art.mul", 1048576, "cc33"}}));
    ASSERT_EQ(m->patch.size(), 2u);
    // A ChunkRef lists h, n and z in that order, so the first chunk has n 2 and z 1.
    EXPECT_EQ(m->patch[0], (PatchFile{"map0.mul", 3, "dd44", {{"ee55", 2, 1}, {"ff66", 1, 0}}}));
    EXPECT_EQ(m->patch[1], (PatchFile{"sub/empty.mul", 0, "e3b0", {}}));
    ASSERT_TRUE(m->verdata);
    EXPECT_EQ(m->verdata->requires_, (std::vector<FileFp>{{"verdata.mul", 10, "ABCD"}}));
    EXPECT_EQ(m->verdata->patch, (std::vector<PatchFile>{{"verdata.mul", 10, "abcd", {{"1234", 10, 0}}}}));
}

TEST(Manifest, MemberOrderAndFormDoNotMatter) {
    const std::string reordered =
        R"( {"patch":[],"base":{"fingerprint":[],"required":[]},"classicuo":{"platforms":{},"version":"1"},)"
        R"("shard":{"client_version":"7","port":2593,"host":"h","name":"T"},"channel":"live","generated":"g","schema":1})"
        "\n\r\t ";
    // Records may also come as arrays, with values in member order. Trailing members that have
    // defaults may be missing: the outer array has 7 of 8 values, without `verdata`, and the shard
    // has 4 of 9.
    const std::string as_arrays = R"([1,"g","live",["T","h",2593,"7"],["1",{}],[[]],[]])";
    auto a = Manifest::from_json(Doc{}.text());
    auto b = Manifest::from_json(reordered);
    auto c = Manifest::from_json(as_arrays);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(*a, *c);
    EXPECT_FALSE(a->verdata);
    EXPECT_EQ(a->shard.encryption, 0);
    EXPECT_FALSE(a->shard.news_url || a->shard.website || a->shard.discord || a->shard.link_color);
}

TEST(Manifest, DefaultsAndRepeatedKeys) {
    // A null `verdata` counts as absent. The unknown `x` is skipped, and its second appearance is
    // no duplicate fault, unlike that of a known member.
    auto m = Manifest::from_json(with_tail(R"(,"verdata":null,"x":{"y":[1,{"z":null}]},"x":"again")").text());
    ASSERT_TRUE(m) << m.error().message;
    EXPECT_FALSE(m->verdata);

    Doc d;
    // Platform names are map keys, not record members, so a repeat is allowed and the later entry
    // wins: url `b` replaces `a`. The first entry is in array form, the second in object form.
    d.cuo = R"({"version":"1","platforms":{"win-x64":["a","1",1],"win-x64":{"url":"b","sha256":"2","size":2}}})";
    m = Manifest::from_json(d.text());
    ASSERT_TRUE(m) << m.error().message;
    ASSERT_EQ(m->classicuo.platforms.size(), 1u);
    EXPECT_EQ(m->classicuo.platforms.at("win-x64").url, "b");

    m = Manifest::from_json(with_shard(R"(["T","h",65535,"7"])").text());
    ASSERT_TRUE(m) << m.error().message;
    EXPECT_EQ(m->shard.port, 65535);

    // The file has size 0 although its first chunk has n 5: decoding doesn't tie the two together.
    // A chunk without z gets 0.
    m = Manifest::from_json(with_patch(patch_file("0", R"([["a",5],{"n":0,"h":"b","z":7}])")).text());
    ASSERT_TRUE(m) << m.error().message;
    EXPECT_EQ(m->patch[0].chunks, (std::vector<ChunkRef>{{"a", 5, 0}, {"b", 0, 7}}));
}

TEST(Manifest, StringsUnescape) {
    Doc d;
    d.shard =
        R"({"name":"Tarv\u00e9x \ud83d\ude00 \"q\" \\ \/ \b\f\n\r\t","host":"Türkçe","port":1,"client_version":""})";
    auto m = Manifest::from_json(d.text());
    ASSERT_TRUE(m) << m.error().message;
    EXPECT_EQ(m->shard.name, "Tarv\xC3\xA9x \xF0\x9F\x98\x80 \"q\" \\ / \b\f\n\r\t");
    EXPECT_EQ(m->shard.host, "Türkçe");
}

// The first fault met ends decoding, so an input needs to be right just up to that point:
// {"name":"\q"} also lacks a host and a port, yet the escape is reported. A duplicate is found at
// its key: the `verdata` input stops right after the repeated name, and the earlier null still
// counts as a first appearance.
TEST(Manifest, DecodingFaults) {
    struct Case {
        std::string input;
        std::string message;
    };
    const std::string m = Doc{}.text();
    // Number faults depend on how the literal is read. 4294967296 is an integer too big for u32,
    // so its value is invalid; 18446744073709551616 is 2^64, no longer fits 64 bits and becomes a
    // floating point number, so its type is invalid. -0, 1e3 and 2593.0 are read as floating point
    // too. An absent `encryption` gets its default, but an explicit null is refused.
    const std::vector<Case> cases = {
        {"", "EOF while parsing a value"},
        {"  \n ", "EOF while parsing a value"},
        {"\xEF\xBB\xBF" + m, "expected value"},
        {m + " x", "trailing characters"},
        {m + m, "trailing characters"},
        {"null", "invalid type: null, expected struct Manifest"},
        {"\"m\"", "invalid type: string \"m\", expected struct Manifest"},
        {"[]", "invalid length 0, expected struct Manifest with 8 elements"},
        {"{", "EOF while parsing an object"},
        {"[1", "EOF while parsing a list"},
        {"[1 2]", "expected `,` or `]`"},
        {R"({"schema" 1})", "expected `:`"},
        {R"({"schema":1 "generated":"g"})", "expected `,` or `}`"},
        {R"({schema:1})", "key must be a string"},
        {R"({"schema":1,})", "trailing comma"},
        {R"({"Schema":1,"generated":"g","channel":"c","shard":)" + kShard + R"(,"classicuo":)" + kCuo + R"(,"base":)" +
             kBase + R"(,"patch":[]})",
         "missing field `schema`"},
        {R"({"schema":1,"generated":"g","shard":)" + kShard + R"(,"classicuo":)" + kCuo + R"(,"base":)" + kBase +
             R"(,"patch":[]})",
         "missing field `channel`"},
        {with_tail(R"(,"schema":1)").text(), "duplicate field `schema`"},
        {R"({"verdata":null,"verdata")", "duplicate field `verdata`"},
        {with_schema("-0").text(), "invalid type: floating point `-0.0`, expected u32"},
        {with_schema("4294967296").text(), "invalid value: integer `4294967296`, expected u32"},
        {with_schema("true").text(), "invalid type: boolean `true`, expected u32"},
        {with_schema("nul").text(), "expected ident"},
        {with_schema("nulL").text(), "expected ident"},
        {with_schema("07").text(), "invalid number"},
        {with_schema("-").text(), "invalid number"},
        {with_schema("1.").text(), "invalid number"},
        {with_schema("1e").text(), "invalid number"},
        {with_schema("1e400").text(), "number out of range"},
        {with_schema("x").text(), "expected value"},
        {with_schema("18446744073709551616").text(),
         "invalid type: floating point `1.8446744073709552e19`, expected u32"},
        {with_shard("5").text(), "invalid type: integer `5`, expected struct Shard"},
        {with_shard(R"({"name":"T","host":"h","port":2593,"client_version":"7","encryption":null})").text(),
         "invalid type: null, expected u8"},
        {with_shard(R"({"name":"T","host":"h","port":2593,"client_version":"7","encryption":256})").text(),
         "invalid value: integer `256`, expected u8"},
        {with_shard(R"({"news_url":null,"name":"T","news_url":"x"})").text(), "duplicate field `news_url`"},
        {with_shard(R"({"name":"T","host":"h","port":65536,"client_version":"7"})").text(),
         "invalid value: integer `65536`, expected u16"},
        {with_shard(R"({"name":"T","host":"h","port":"2593","client_version":"7"})").text(),
         "invalid type: string \"2593\", expected u16"},
        {with_shard(R"({"name":"T","host":"h","port":2593.0,"client_version":"7"})").text(),
         "invalid type: floating point `2593.0`, expected u16"},
        {with_shard(R"({"name":"T","host":"h","port":2593,"client_version":7})").text(),
         "invalid type: integer `7`, expected a string"},
        {with_shard(R"(["T","h",2593])").text(), "invalid length 3, expected struct Shard with 9 elements"},
        {with_shard(R"(["T","h",2593,"7",0,null,null,null,null,null])").text(), "trailing characters"},
        {with_shard(R"(["T","h",2593,"7",0,null,null,null,null,])").text(), "trailing comma"},
        {with_shard(R"(["T","h",2593,"7",])").text(), "trailing comma"},
        {with_patch(patch_file("-1")).text(), "invalid value: integer `-1`, expected u64"},
        {with_patch(patch_file("1e3")).text(), "invalid type: floating point `1000.0`, expected u64"},
        {with_patch(patch_file("0", R"([{"h":"a","z":1}])")).text(), "missing field `n`"},
        {with_patch(patch_file("0", R"([{"h":"a","n":-5}])")).text(), "invalid value: integer `-5`, expected u64"},
        {with_patch(patch_file("0", R"([{"h":"a","n":1,"z":-9223372036854775809}])")).text(),
         "invalid type: floating point `-9.223372036854776e18`, expected u64"},
        {with_patch(patch_file("0", "null")).text(), "invalid type: null, expected a sequence"},
        {with_patch(R"([{"path":5,"size":0,"sha256":"x","chunks":[]}])").text(),
         "invalid type: integer `5`, expected a string"},
        {with_patch(R"([{"path":"a","size":0,"sha256":"x","chunks":[]},])").text(), "trailing comma"},
        {with_patch("{}").text(), "invalid type: map, expected a sequence"},
        {[] {
             // Of the members of `base`, `required` has no default; kBase decodes without the
             // others.
             Doc d;
             d.base = "{}";
             return d.text();
         }(),
         "missing field `required`"},
        {[] {
             // An array can stand for a record but not for a map, so `[]` is refused here while
             // the shard's array form is accepted.
             Doc d;
             d.cuo = R"({"version":"1","platforms":[]})";
             return d.text();
         }(),
         "invalid type: sequence, expected a map"},
        {with_tail(R"(,"verdata":{"requires":[]})").text(), "missing field `patch`"},
        {with_tail(R"(,"x":[1 2])").text(), "expected `,` or `]`"},
        {with_tail(R"(,"x":{"a":1,})").text(), "trailing comma"},
        {with_tail(R"(,"x":tru)").text(), "expected ident"},
        {with_tail(R"(,"x":"\q")").text(), "invalid escape"},
        {with_shard(R"({"name":"\q"})").text(), "invalid escape"},
        {with_shard(R"({"name":"\u12g4"})").text(), "invalid escape"},
        {with_shard(R"({"name":"\ud800"})").text(), "unexpected end of hex escape"},
        {with_shard(R"({"name":"\ud800x"})").text(), "unexpected end of hex escape"},
        {with_shard(R"({"name":"\udc00"})").text(), "lone leading surrogate in hex escape"},
        {with_shard(R"({"name":"\ud800\u0041"})").text(), "lone leading surrogate in hex escape"},
        {with_shard("{\"name\":\"a\tb\"}").text(), "control character (\\u0000-\\u001F) found while parsing a string"},
        {with_shard("{\"name\":\"\xC3(\"}").text(), "invalid unicode code point"},
        {with_shard("{\"na\xFFme\":1}").text(), "invalid unicode code point"},
        {R"({"schema":1,"generated":"g)", "EOF while parsing a string"},
        {R"({"schema":1,"generated":"\u12)", "EOF while parsing a string"},
        {R"({"schema":1,"generated":)", "EOF while parsing a value"},
        {R"({"schema":1,)", "EOF while parsing a value"},
        {std::string(200, '['), "invalid type: sequence, expected u32"},
        {R"({"x":)" + std::string(200, '['), "recursion limit exceeded"},
    };
    // The last two inputs both hold 200 open brackets but fail differently. At the top, the second
    // bracket already sits where `schema` belongs and is a type fault; under the unknown `x`
    // nothing is expected, so skipping goes deeper until the recursion limit.
    for (const auto& c : cases) {
        EXPECT_EQ(fault(Manifest::from_json(c.input)), c.message) << c.input;
    }
}

TEST(Manifest, UnknownKeyValuesNeedNotBeValidUtf8) {
    // Skipped values are checked for JSON form only, like any unknown member.
    auto m = Manifest::from_json(with_tail(",\"x\":\"\xFF\\udc00\"").text());
    EXPECT_TRUE(m) << m.error().message;
}

TEST(Manifest, PositionNamesLineAndColumn) {
    auto m = Manifest::from_json("");
    ASSERT_FALSE(m);
    // The input ended before anything was read, hence column 0.
    EXPECT_EQ(m.error().message, "EOF while parsing a value at line 1 column 0");
    m = Manifest::from_json("{\n  \"schema\": 1,\n  \"generated\": 5\n}");
    ASSERT_FALSE(m);
    // Column 16 is the 5 itself: two spaces, eleven characters of quoted name, a colon, a space,
    // then the digit.
    EXPECT_EQ(m.error().message, "invalid type: integer `5`, expected a string at line 3 column 16");
    m = Manifest::from_json("\xEF\xBB\xBF{}");
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().message, "expected value at line 1 column 1");
}
