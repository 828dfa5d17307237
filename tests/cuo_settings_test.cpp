/*
 * Runs the settings writer against throwaway folders and judges it by what is left on disk. A
 * local wrapper opens the folder and passes it to the library function of the same name. The tests
 * hand it the manifest from full_manifest, or a changed copy, then read settings.json back either
 * as raw text, where layout matters, or as parsed JSON, where values matter. Some tests first
 * plant old settings, folders or links at the names the writer uses, to check what is kept, what
 * is replaced and when the call must fail.
 */
#include "launch/cuo_settings.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "launch/shard_icon.hpp"
#include "lib/manifest.hpp"
#include "platform/beneath.hpp"
#include "support/folder_snapshot.hpp"
#include "support/temp_folder.hpp"

namespace fs = std::filesystem;

namespace {

using namespace tarvex::testing;

// The folder opened as a run opens its ClassicUO folder (made when missing).
tarvex::Result<fs::path> write_cuo_settings(const fs::path& dir, const fs::path& client, const tarvex::Manifest& m,
                                            const std::optional<std::string>& account,
                                            const std::optional<std::string>& host) {
    // TRY hands an open failure back as this function's own error, so a test sees open and write
    // failures through one Result.
    auto opened = TRY(tarvex::platform::open_root(dir, tarvex::platform::MissingDirs::create));
    return tarvex::write_cuo_settings(opened, client, m, account, host);
}

// Fills the optional shard fields too, so a fresh file carries all the shard keys. It returns a
// new value on each call, so a test can reset fields on its copy without touching another test.
tarvex::Manifest full_manifest() {
    tarvex::Manifest m;
    m.shard.name = "Tarvex";
    m.shard.host = "oyun.tarvex.com";
    m.shard.port = 2593;
    m.shard.client_version = "7.0.95.0";
    m.shard.encryption = 0;
    m.shard.website = "https://tarvex.com";
    m.shard.discord = "https://discord.gg/tarvex";
    m.shard.link_color = "#e9bc63";
    return m;
}

// nlohmann::json keeps object keys sorted in memory, so this order says nothing about the order in
// the file. It serves for counting keys; the order on disk has to be checked on the raw text.
std::vector<std::string> keys_of(const nlohmann::json& j) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items()) keys.push_back(k);
    return keys;
}

// The paths are built from one another, so tmp must be declared first and cuo before settings.
// Only cuo is created on disk: client stays a bare path, and the writer has to succeed without
// that folder being there.
struct Fixture : ::testing::Test {
    TempFolder tmp{"cuo-settings"};
    fs::path cuo = tmp.path / "ClassicUO";
    fs::path client = tmp.path / "client";
    fs::path settings = cuo / "settings.json";
    void SetUp() override { fs::create_directories(cuo); }
    // Parsing throws when the file is not valid JSON, which fails the calling test.
    nlohmann::json written() const { return nlohmann::json::parse(read_text(settings)); }
};

using CuoSettings = Fixture;

// Compares the whole text because parsing would hide the indentation, the key order and the
// missing newline after the last brace.
TEST_F(CuoSettings, FreshFileHoldsEveryKeyInByteOrderWithExactLayout) {
    auto path = write_cuo_settings(cuo, client, full_manifest(), "oyuncu", std::nullopt);
    ASSERT_TRUE(path) << path.error().message;
    EXPECT_EQ(*path, settings);
    // client.string() goes in as it is, which matches as long as the temporary path holds no
    // character that JSON escapes.
    const std::string expected =
        "{\n"
        "  \"clientversion\": \"7.0.95.0\",\n"
        "  \"encryption\": 0,\n"
        "  \"fps\": 60,\n"
        "  \"ignore_relay_ip\": true,\n"
        "  \"ip\": \"oyun.tarvex.com\",\n"
        "  \"lang\": \"tur\",\n"
        "  \"last_server_name\": \"Tarvex\",\n"
        "  \"password\": \"\",\n"
        "  \"plugins\": [],\n"
        "  \"port\": 2593,\n"
        "  \"saveaccount\": true,\n"
        "  \"shard_branding\": true,\n"
        "  \"shard_discord\": \"https://discord.gg/tarvex\",\n"
        "  \"shard_icon\": \"tarvex-icon.png\",\n"
        "  \"shard_link_color\": \"#e9bc63\",\n"
        "  \"shard_name\": \"Tarvex\",\n"
        "  \"shard_website\": \"https://tarvex.com\",\n"
        "  \"ultimaonlinedirectory\": \"" +
        client.string() +
        "\",\n"
        "  \"use_verdata\": false,\n"
        "  \"username\": \"oyuncu\"\n"
        "}";
    EXPECT_EQ(read_text(settings), expected);
    // The temporary file must be gone after a good write, and with no earlier settings there is
    // nothing to keep as a bad copy.
    EXPECT_FALSE(fs::exists(cuo / "settings.json.tmp"));
    EXPECT_FALSE(fs::exists(cuo / "settings.json.bad"));

    const std::string logo = read_text(cuo / "tarvex-icon.png");
    EXPECT_EQ(logo,
              std::string(reinterpret_cast<const char*>(tarvex::SHARD_ICON_PNG.data()), tarvex::SHARD_ICON_PNG.size()));
}

TEST_F(CuoSettings, NoAccountNoLinkColourNoLinks) {
    auto m = full_manifest();
    m.shard.link_color.reset();
    m.shard.website.reset();
    m.shard.discord.reset();
    ASSERT_TRUE(write_cuo_settings(cuo, client, m, std::nullopt, std::nullopt));
    const auto j = written();
    // The full file has 20 keys; username, saveaccount and shard_link_color drop out here, which
    // leaves 17.
    EXPECT_EQ(keys_of(j).size(), 17u);
    EXPECT_FALSE(j.contains("username"));
    EXPECT_FALSE(j.contains("saveaccount"));
    EXPECT_FALSE(j.contains("shard_link_color"));
    // A missing link is written as an empty string, unlike the missing colour, whose key is left
    // out.
    EXPECT_EQ(j["shard_website"], "");
    EXPECT_EQ(j["shard_discord"], "");
}

TEST_F(CuoSettings, AccountAndHostAreTrimmedAndBlankMeansNone) {
    struct Case {
        std::optional<std::string> account, host;
        std::optional<std::string> username;  // none: no key
        std::string ip;
    };
    // The escapes are UTF-8 for Unicode spaces: C2 A0 is U+00A0, E3 80 80 is U+3000, E2 80 83 is
    // U+2003 and E2 80 A8 is U+2028. Trimming must know them as well as ASCII blanks, and must
    // leave inner spaces as in "a b" alone. The literal is split before "ayşe" because the letter
    // a would otherwise be read as one more hex digit of the escape.
    const std::vector<Case> cases = {
        {"   ", "  \t", std::nullopt, "oyun.tarvex.com"},
        {"", "", std::nullopt, "oyun.tarvex.com"},
        {"  ali  ", " 10.0.0.5 ", "ali", "10.0.0.5"},
        {"\xC2\xA0"
         "ayşe\xE3\x80\x80",
         "\xE2\x80\x83"
         "host\n",
         "ayşe", "host"},
        {"\xC2\xA0\xE2\x80\xA8", std::nullopt, std::nullopt, "oyun.tarvex.com"},
        {"a b", "x y", "a b", "x y"},
    };
    for (const auto& c : cases) {
        // A new folder for each case, since a username left by an earlier case would survive a
        // blank account and break the no-key checks.
        TempFolder t{"cuo-settings"};
        const auto dir = t.path / "ClassicUO";
        ASSERT_TRUE(write_cuo_settings(dir, client, full_manifest(), c.account, c.host));
        const auto j = nlohmann::json::parse(read_text(dir / "settings.json"));
        SCOPED_TRACE(c.account.value_or("<none>"));
        EXPECT_EQ(j["ip"], c.ip);
        if (c.username) {
            EXPECT_EQ(j["username"], *c.username);
            EXPECT_EQ(j["saveaccount"], true);
        } else {
            EXPECT_FALSE(j.contains("username"));
            EXPECT_FALSE(j.contains("saveaccount"));
        }
    }
}

TEST_F(CuoSettings, KeepsThePlayersKeysAndReplacesOnlyTheLaunchers) {
    write_file(settings, R"({"zoom":{"b":2,"a":[1,{"y":1,"x":2}]},"fps":144,"password":null,
        "plugins":["x.dll"],"lang":"eng","username":"eski","saveaccount":true,"shard_icon":"old.png",
        "big":18446744073709551615,"neg":-42,"ratio":0.1,"port":"9999","Upper":1,"\u00e7":"ç"} )");
    ASSERT_TRUE(write_cuo_settings(cuo, client, full_manifest(), std::nullopt, std::nullopt));
    const std::string text = read_text(settings);
    const auto j = nlohmann::json::parse(text);
    // fps, password and plugins get defaults only when the key is absent, and a null counts as
    // present. The language and port are overwritten each time.
    EXPECT_EQ(j["fps"], 144);
    EXPECT_TRUE(j["password"].is_null());
    EXPECT_EQ(j["plugins"], nlohmann::json::parse(R"(["x.dll"])"));
    EXPECT_EQ(j["lang"], "tur");
    EXPECT_EQ(j["port"], 2593);
    // A blank account leaves the name ClassicUO already remembers.
    EXPECT_EQ(j["username"], "eski");
    EXPECT_EQ(j["shard_icon"], "tarvex-icon.png");
    // Numbers are checked in the text because their printed form matters: 18446744073709551615
    // would be rounded if it passed through a double, and 0.1 must not grow extra digits.
    EXPECT_NE(text.find("\"big\": 18446744073709551615,"), std::string::npos);
    EXPECT_NE(text.find("\"neg\": -42,"), std::string::npos);
    EXPECT_NE(text.find("\"ratio\": 0.1,"), std::string::npos);
    // No comma follows, as this is the last key: ç starts with byte C3, which sorts after every
    // ASCII letter.
    EXPECT_NE(text.find("\"ç\": \"ç\""), std::string::npos);
    // Nested keys come out in byte order too, with upper case before lower.
    EXPECT_NE(text.find("  \"zoom\": {\n    \"a\": [\n      1,\n      {\n        \"x\": 2,\n        \"y\": 1\n"
                        "      }\n    ],\n    \"b\": 2\n  },\n  \"ç\""),
              std::string::npos);
    EXPECT_LT(text.find("\"Upper\""), text.find("\"big\""));
    EXPECT_EQ(text.back(), '}');
    EXPECT_FALSE(fs::exists(cuo / "settings.json.bad"));
}

TEST_F(CuoSettings, AFileThatIsNotAnObjectIsKeptAsBadAndReplaced) {
    // Covers valid JSON that is no object, a byte order mark, text or a second object after the
    // first, cut-off input and a string with invalid UTF-8. Several hold a readable fps of 144,
    // which must still not be carried over.
    const std::vector<std::string> contents = {
        "[1,2]",           "42",        "\"text\"", "\xEF\xBB\xBF{\"fps\":144}", "{\"fps\":144} x",
        "{\"fps\":144}{}", "{\"fps\":", "not json", "{\"a\":\"\xFF\"}",
    };
    for (const auto& bytes : contents) {
        SCOPED_TRACE(bytes);
        write_file(settings, bytes);
        ASSERT_TRUE(write_cuo_settings(cuo, client, full_manifest(), std::nullopt, std::nullopt));
        const auto j = written();
        EXPECT_EQ(j["fps"], 60);  // started from an empty object
        EXPECT_EQ(read_text(cuo / "settings.json.bad"), bytes);
        // Removed so that the next round's bad copy can only come from that round's write.
        fs::remove(cuo / "settings.json.bad");
    }
}

TEST_F(CuoSettings, TrailingWhiteSpaceAfterTheObjectIsFine) {
    // Counterpart of the trailing "x" case above: only white space may follow the object, and then
    // fps keeps its 144.
    write_file(settings, "{\"fps\":144}\r\n\t \n");
    ASSERT_TRUE(write_cuo_settings(cuo, client, full_manifest(), std::nullopt, std::nullopt));
    EXPECT_EQ(written()["fps"], 144);
    EXPECT_FALSE(fs::exists(cuo / "settings.json.bad"));
}

TEST_F(CuoSettings, ShardIconOnlyWhenTheLogoWasWritten) {
    // The inner folder keeps the blocking one from being empty, so a file cannot simply be renamed
    // over it. A missing logo must not fail the call.
    fs::create_directories(cuo / "tarvex-icon.png" / "in-the-way");  // a folder blocks the logo
    ASSERT_TRUE(write_cuo_settings(cuo, client, full_manifest(), std::nullopt, std::nullopt));
    EXPECT_FALSE(written().contains("shard_icon"));

    // An older value stays when the logo cannot be written.
    write_file(settings, R"({"shard_icon":"old.png"})");
    ASSERT_TRUE(write_cuo_settings(cuo, client, full_manifest(), std::nullopt, std::nullopt));
    EXPECT_EQ(written()["shard_icon"], "old.png");
}

TEST_F(CuoSettings, AFolderMadeAgainGetsTheLogoAtOnce) {
    // Takes away the folder SetUp made, so the same call has to create it, write the logo and name
    // it in the settings.
    fs::remove_all(cuo);
    ASSERT_TRUE(write_cuo_settings(cuo, client, full_manifest(), std::nullopt, std::nullopt));
    EXPECT_EQ(written()["shard_icon"], "tarvex-icon.png");
    EXPECT_TRUE(fs::is_regular_file(cuo / tarvex::CUO_LOGO_FILE));
}

TEST_F(CuoSettings, FailuresAreTheSystemsTextAndKeepTheOldFile) {
    // The folder is a file.
    const auto file_dir = tmp.path / "plain";
    write_file(file_dir, "x");
    auto r = write_cuo_settings(file_dir, client, full_manifest(), std::nullopt, std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "Not a directory");
    // The system's text is the outermost message itself, not a cause wrapped in another one.
    EXPECT_EQ(r.error().cause, nullptr);

    // The rename fails: settings.json is a folder with something in it.
    fs::create_directories(settings / "x");
    r = write_cuo_settings(cuo, client, full_manifest(), std::nullopt, std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().message.empty());
    EXPECT_TRUE(fs::is_directory(settings / "x"));
}

TEST_F(CuoSettings, KeepingTheBadCopyFailsTheCallWithoutLosingTheFile) {
    write_file(settings, "[1]");
    // A folder with something in it blocks the name of the bad copy. The writer must then stop
    // before it replaces settings.json, which still holds the only copy of the old bytes.
    fs::create_directories(cuo / "settings.json.bad" / "x");
    auto r = write_cuo_settings(cuo, client, full_manifest(), std::nullopt, std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(read_text(settings), "[1]");
}

// Links planted at the names the settings write (the temporary file, the
// kept bad copy, the logo) are replaced, never written through.
TEST_F(CuoSettings, NeverWritesThroughALinkPlantedInTheFolder) {
    const fs::path uo = tmp.path / "Ultima Online";
    fs::create_directories(uo);
    for (const char* name : {"anim.mul", "art.mul", "hues.mul"}) write_file(uo / name, std::string("player's ") + name);
    const auto before = tarvex::testing::folder_snapshot(uo);
    fs::create_symlink(uo / "anim.mul", cuo / "settings.json.tmp");
    fs::create_hard_link(uo / "art.mul", cuo / tarvex::CUO_SETTINGS_BAD_FILE);
    fs::create_symlink(uo / "hues.mul", cuo / tarvex::CUO_LOGO_FILE);
    // Not an object, so the bad copy is written as well and one call touches all three planted
    // names.
    write_file(settings, "[1]");

    auto r = write_cuo_settings(cuo, client, full_manifest(), std::nullopt, std::nullopt);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(tarvex::testing::folder_snapshot(uo), before);
    EXPECT_EQ(written()["ip"], "oyun.tarvex.com");
    EXPECT_EQ(read_text(cuo / tarvex::CUO_SETTINGS_BAD_FILE), "[1]");
    // Needed beside the size check, because file_size follows a symbolic link and would measure
    // its target.
    EXPECT_FALSE(fs::is_symlink(cuo / tarvex::CUO_LOGO_FILE));
    EXPECT_EQ(fs::file_size(cuo / tarvex::CUO_LOGO_FILE), tarvex::SHARD_ICON_PNG.size());
}

}  // namespace
