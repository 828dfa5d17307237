#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "lib/config.hpp"
#include "lib/paths.hpp"
#include "lib/state.hpp"
#include "support/folder_snapshot.hpp"
#include "support/temp_folder.hpp"

using namespace tarvex;
namespace fs = std::filesystem;

namespace {

using namespace tarvex::testing;

platform::BeneathRoot opened(const fs::path& folder) { return platform::open_root(folder).value(); }

}  // namespace

TEST(Config, AcceptsAndRejects) {
    struct Case {
        std::string text;
        std::optional<Config> want;  // none: rejected
    };
    const Config none;
    const std::vector<Case> cases = {
        {"{}", none},
        {"[]", none},
        {R"({"uo_dir":"C:\\UO","account":"","dil":"en"})", Config{"C:\\UO", "", {}, {}, {}, "en"}},
        {R"(["a","b"])", Config{"a", "b", {}, {}, {}, {}}},
        {R"([null,null,null,null,null,"tr"])", Config{{}, {}, {}, {}, {}, "tr"}},
        {R"({"uo_dir":"x","extra":{"deep":[1,2,{"a":null}]},"Uo_dir":5})", Config{"x", {}, {}, {}, {}, {}}},
        {"{\"account\":\"a\"}\n\n\r\n\t ", Config{{}, "a", {}, {}, {}, {}}},
        {R"({"uo_dir":5})", std::nullopt},
        {R"({"uo_dir":true})", std::nullopt},
        {R"({"uo_dir":null,"uo_dir":"x"})", std::nullopt},
        {"\xEF\xBB\xBF{}", std::nullopt},
        {"{} {}", std::nullopt},
        {"{}x", std::nullopt},
        {R"({"uo_dir":"x",})", std::nullopt},
        {R"(["a",])", std::nullopt},
        {R"([null,null,null,null,null,null,null])", std::nullopt},
        {R"("uo")", std::nullopt},
        {"null", std::nullopt},
        {"", std::nullopt},
        {R"({"extra":[1,}})", std::nullopt},
        {"{\"uo_dir\":\"a\x01\"}", std::nullopt},
        {"{\"uo_dir\":\"\xC3\"}", std::nullopt},
        {R"({"uo_dir":"\x"})", std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = Config::from_json(c.text);
        if (c.want) {
            ASSERT_TRUE(got) << c.text << ": " << got.error().message;
            EXPECT_EQ(*got, *c.want) << c.text;
        } else {
            EXPECT_FALSE(got) << c.text;
        }
    }
}

TEST(State, AcceptsAndRejects) {
    const std::string sha(64, 'a');
    State full;
    full.manifest_generated = "g";
    full.files = {{"a", "1"}};
    full.patch_mode = "";
    full.fp_cache = {{"/uo/verdata.mul", {10, -5, sha}}};
    struct Case {
        std::string text;
        std::optional<State> want;
    };
    const std::vector<Case> cases = {
        {"{}", State{}},
        {R"({"manifest_generated":"g","files":{"a":"0","a":"1"},"fp_cache":{"/uo/verdata.mul":[10,-5,")" + sha +
             R"("]}})",
         full},
        {R"(["g","","",{"a":"1"},"","",{"/uo/verdata.mul":[10,-5,")" + sha + R"("]}])", full},
        {R"({"fp_cache":{"k":[18446744073709551615,-9223372036854775808,""]}})",
         [] {
             State s;
             s.fp_cache = {{"k", {UINT64_MAX, INT64_MIN, ""}}};
             return s;
         }()},
        {R"({"files":null})", std::nullopt},
        {R"({"patch_mode":null})", std::nullopt},
        {R"({"fp_cache":{"k":[1,2]}})", std::nullopt},
        {R"({"fp_cache":{"k":[1,2,"x",4]}})", std::nullopt},
        {R"({"fp_cache":{"k":{"size":1,"mtime":2,"sha256":"x"}}})", std::nullopt},
        {R"({"fp_cache":{"k":[-1,2,"x"]}})", std::nullopt},
        {R"({"fp_cache":{"k":[1.0,2,"x"]}})", std::nullopt},
        {R"({"fp_cache":{"k":[1e3,2,"x"]}})", std::nullopt},
        {R"({"fp_cache":{"k":[1,2.5,"x"]}})", std::nullopt},
        {R"({"fp_cache":{"k":[1,9223372036854775808,"x"]}})", std::nullopt},
        {R"({"fp_cache":{"k":[18446744073709551616,2,"x"]}})", std::nullopt},
        {R"({"files":{"a":1}})", std::nullopt},
        {R"({"cuo_sha":"x","cuo_sha":"x"})", std::nullopt},
        {R"(["","","",{},"","",{},"extra"])", std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = State::from_json(c.text);
        if (c.want) {
            ASSERT_TRUE(got) << c.text << ": " << got.error().message;
            EXPECT_EQ(*got, *c.want) << c.text;
        } else {
            EXPECT_FALSE(got) << c.text;
        }
    }
    // Without patch_mode it stays empty: only the patch-set code reads that as "full".
    auto s = State::from_json(R"({"cuo_version":"1"})");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->patch_mode, "");
}

TEST(Config, GoldenBytes) {
    EXPECT_EQ(Config{}.to_json(),
              "{\n"
              "  \"uo_dir\": null,\n"
              "  \"account\": null,\n"
              "  \"base_url\": null,\n"
              "  \"channel\": null,\n"
              "  \"shard_host\": null,\n"
              "  \"dil\": null\n"
              "}");
    const Config c{"C:\\UO \"Ürün\"", "", "https://x/", "beta", " ", "tr\n\x01/"};
    EXPECT_EQ(c.to_json(),
              "{\n"
              "  \"uo_dir\": \"C:\\\\UO \\\"Ürün\\\"\",\n"
              "  \"account\": \"\",\n"
              "  \"base_url\": \"https://x/\",\n"
              "  \"channel\": \"beta\",\n"
              "  \"shard_host\": \" \",\n"
              "  \"dil\": \"tr\\n\\u0001/\"\n"
              "}");
    EXPECT_EQ(Config::from_json(c.to_json()), c);
}

TEST(State, GoldenBytes) {
    EXPECT_EQ(State{}.to_json(),
              "{\n"
              "  \"manifest_generated\": \"\",\n"
              "  \"cuo_version\": \"\",\n"
              "  \"cuo_sha\": \"\",\n"
              "  \"files\": {},\n"
              "  \"base_from\": \"\",\n"
              "  \"patch_mode\": \"\",\n"
              "  \"fp_cache\": {}\n"
              "}");
    State s;
    s.manifest_generated = "2026-12-01";
    s.cuo_version = "1.1";
    s.cuo_sha = "ab";
    s.files = {{"b", "3"}, {"A", "1"}, {"a", "2"}, {"ab", "4"}};
    s.base_from = "C:\\UO";
    s.patch_mode = "verdata";
    s.fp_cache = {{"C:\\UO\\verdata.mul", {10, -1, "ff"}}, {"C:\\UO\\art.mul", {0, 1700000000, "ee"}}};
    EXPECT_EQ(s.to_json(),
              "{\n"
              "  \"manifest_generated\": \"2026-12-01\",\n"
              "  \"cuo_version\": \"1.1\",\n"
              "  \"cuo_sha\": \"ab\",\n"
              "  \"files\": {\n"
              "    \"A\": \"1\",\n"
              "    \"a\": \"2\",\n"
              "    \"ab\": \"4\",\n"
              "    \"b\": \"3\"\n"
              "  },\n"
              "  \"base_from\": \"C:\\\\UO\",\n"
              "  \"patch_mode\": \"verdata\",\n"
              "  \"fp_cache\": {\n"
              "    \"C:\\\\UO\\\\art.mul\": [\n"
              "      0,\n"
              "      1700000000,\n"
              "      \"ee\"\n"
              "    ],\n"
              "    \"C:\\\\UO\\\\verdata.mul\": [\n"
              "      10,\n"
              "      -1,\n"
              "      \"ff\"\n"
              "    ]\n"
              "  }\n"
              "}");
    EXPECT_EQ(State::from_json(s.to_json()), s);
}

TEST(ConfigFile, LoadsDefaultsForMissingOrDamagedFiles) {
    TempFolder tmp;
    const auto dir = opened(tmp.path);
    const auto path = tmp.path / "config.json";
    EXPECT_EQ(load_config(dir), Config{});
    write_file(path, R"({"uo_dir":5})");
    EXPECT_EQ(load_config(dir, BadConfig::leave), Config{});
    EXPECT_EQ(read_text(path), R"({"uo_dir":5})");  // left as it was
    EXPECT_FALSE(fs::exists(tmp.path / "config.json.bad"));
    write_file(path, R"({"account":"a"})");
    EXPECT_EQ(load_config(dir).value().account, "a");
    EXPECT_EQ(load_state(dir), State{});
    fs::create_directory(tmp.path / "state.json");
    EXPECT_EQ(load_state(dir), State{});
}

TEST(ConfigFile, SaveReplacesThroughTemporaryFile) {
    TempFolder tmp;
    // The data folder is made again when the run opens it.
    const auto dir = Paths{tmp.path / "gone"}.open_data_dir().value();
    const auto path = tmp.path / "gone" / "config.json";
    Config c;
    c.account = "oyuncu";
    ASSERT_TRUE(save_config(c, dir));
    EXPECT_EQ(read_text(path), c.to_json());
    EXPECT_FALSE(fs::exists(tmp.path / "gone" / "config.json.tmp"));
    EXPECT_EQ(load_config(dir), c);

    State st;
    st.files = {{"x", "y"}};
    ASSERT_TRUE(save_state(st, dir));
    EXPECT_EQ(load_state(dir), st);
    EXPECT_EQ(read_text(tmp.path / "gone" / "state.json").back(), '}');
}

TEST(ConfigFile, FailedWriteLeavesTargetUnchanged) {
    TempFolder tmp;
    const auto dir = opened(tmp.path);
    const auto path = tmp.path / "config.json";
    write_file(path, "old");

    // The temporary file cannot be written.
    fs::create_directory(tmp.path / "config.json.tmp");
    auto s = save_config(Config{}, dir);
    ASSERT_FALSE(s);
    EXPECT_FALSE(s.error().message.empty());
    EXPECT_EQ(s.error().cause, nullptr);
    EXPECT_EQ(read_text(path), "old");
    fs::remove(tmp.path / "config.json.tmp");

    // The rename cannot replace the target: the temporary file stays beside it.
    const auto state = tmp.path / "state.json";
    fs::create_directory(state);
    write_file(state / "inside", "keep");
    auto r = save_state(State{}, dir);
    ASSERT_FALSE(r);
    EXPECT_EQ(read_text(state / "inside"), "keep");
    EXPECT_EQ(read_text(tmp.path / "state.json.tmp"), State{}.to_json());
    EXPECT_EQ(fs::is_directory(state), true);
}

TEST(ConfigFile, KeepsRejectedBytesBeside) {
    TempFolder tmp;
    const auto dir = opened(tmp.path);
    const auto path = tmp.path / "config.json";
    const std::string bad = "{\"uo_dir\":\"C:\\\\UO\",\"account\":\"ali\",\"base_url\":\"https://yedek\",}";
    write_file(path, bad);
    auto c = load_config(dir);
    ASSERT_TRUE(c);
    EXPECT_EQ(*c, Config{});
    EXPECT_EQ(read_text(tmp.path / "config.json.bad"), bad);
    EXPECT_EQ(read_text(path), bad);  // rewriting it is the caller's step

    // A sound or missing file leaves no copy.
    fs::remove(tmp.path / "config.json.bad");
    write_file(path, R"({"account":"ali"})");
    ASSERT_TRUE(load_config(dir));
    fs::remove(path);
    EXPECT_EQ(load_config(dir), Config{});
    EXPECT_FALSE(fs::exists(tmp.path / "config.json.bad"));

    // The copy cannot be made: that is an error, and the file is untouched.
    // Left alone, the same file reads as the default with nothing written.
    write_file(path, bad);
    fs::create_directory(tmp.path / "config.json.bad");
    write_file(tmp.path / "config.json.bad" / "x", "x");
    auto e = load_config(dir);
    EXPECT_FALSE(e);
    EXPECT_EQ(read_text(path), bad);
    EXPECT_EQ(load_config(dir, BadConfig::leave), Config{});
}

// A link planted at a temporary name is removed, never written through: the
// player's file it points to keeps its bytes.
TEST(ConfigFile, NeverWritesThroughALinkAtATemporaryName) {
    for (const bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "hard link" : "symbolic link");
        TempFolder tmp;
        const fs::path uo = tmp.path / "Ultima Online";
        fs::create_directories(uo);
        write_file(uo / "anim.mul", "player's anim");
        write_file(uo / "art.mul", "player's art");
        write_file(uo / "hues.mul", "player's hues");
        const auto before = tarvex::testing::folder_snapshot(uo);
        const fs::path data = tmp.path / "data";
        fs::create_directories(data);
        auto plant = [&](const fs::path& target, const fs::path& at) {
            if (hard)
                fs::create_hard_link(target, at);
            else
                fs::create_symlink(target, at);
        };
        plant(uo / "anim.mul", data / "config.json.tmp");
        plant(uo / "art.mul", data / "state.json.tmp");
        plant(uo / "hues.mul", data / "config.json.bad.tmp");

        const auto dir = opened(data);
        Config c;
        c.account = "oyuncu";
        ASSERT_TRUE(save_config(c, dir));
        State st;
        st.files = {{"art.mul", std::string(64, 'a')}};
        ASSERT_TRUE(save_state(st, dir));
        write_file(data / "config.json", "{,}");
        ASSERT_TRUE(load_config(dir));

        EXPECT_EQ(tarvex::testing::folder_snapshot(uo), before);
        EXPECT_EQ(read_text(data / "config.json.bad"), "{,}");
        EXPECT_EQ(load_state(dir), st);
        for (const char* name : {"config.json.bad", "state.json"})
            EXPECT_EQ(fs::hard_link_count(data / name), 1u) << name;
    }
}
