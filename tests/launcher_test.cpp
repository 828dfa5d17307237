#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "lib/launcher.hpp"
#include "support/temp_folder.hpp"

using namespace tarvex;
namespace fs = std::filesystem;

namespace {

using namespace tarvex::testing;

// A home of its own and a clean environment for each test.
class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = home_dir_.path;
        setenv("HOME", home_.c_str(), 1);
        setenv("LOCALAPPDATA", (home_ / "local").c_str(), 1);
        for (const char* v : {"USERPROFILE", "TARVEX_PROFIL", "TARVEX_SUNUCU", "TARVEX_KANAL"}) unsetenv(v);
        root_ = home_ / "local" / "Tarvex";
    }
    void write_config(const std::string& text) {
        fs::create_directories(root_);
        write_file(root_ / "config.json", text);
    }
    tarvex::testing::TempFolder home_dir_{"tarvex-launcher"};
    fs::path home_, root_;
};

const std::string kAllNull = Config{}.to_json();

}  // namespace

TEST_F(LauncherTest, FirstStartWritesConfigOnly) {
    auto l = Launcher::load();
    ASSERT_TRUE(l) << l.error().message;
    EXPECT_EQ(l->paths.root, root_);
    for (const char* d : {"client", "ClassicUO", "cache", "logs"}) EXPECT_TRUE(fs::is_directory(root_ / d));
    EXPECT_EQ(read_text(root_ / "config.json"), kAllNull);
    EXPECT_FALSE(fs::exists(root_ / "state.json"));
    EXPECT_FALSE(fs::exists(root_ / "config.json.bad"));
    EXPECT_EQ(l->state, State{});
    EXPECT_EQ(l->channel(), "live");
    EXPECT_EQ(l->base_url(), DEFAULT_BASE_URL);
    EXPECT_FALSE(l->uo_dir());
}

TEST_F(LauncherTest, EnvironmentOverridesReplaceStoredValues) {
    write_config(R"({"uo_dir":"/uo","shard_host":"eski","channel":"eski","base_url":"https://b//"})");
    auto l = Launcher::load();
    ASSERT_TRUE(l);
    EXPECT_FALSE(l->config.shard_host);
    EXPECT_FALSE(l->config.channel);
    EXPECT_EQ(Config::from_json(read_text(root_ / "config.json"))->shard_host, std::nullopt);
    EXPECT_EQ(l->uo_dir(), fs::path("/uo"));
    EXPECT_EQ(l->base_url(), "https://b//");

    setenv("TARVEX_SUNUCU", "", 1);
    setenv("TARVEX_KANAL", " ", 1);
    l = Launcher::load();
    ASSERT_TRUE(l);
    EXPECT_FALSE(l->config.shard_host);
    EXPECT_EQ(l->config.channel, " ");
    EXPECT_EQ(l->channel(), " ");

    setenv("TARVEX_SUNUCU", "127.0.0.1", 1);
    setenv("TARVEX_KANAL", "\xFF", 1);  // not text: unset
    l = Launcher::load();
    ASSERT_TRUE(l);
    EXPECT_EQ(l->config.shard_host, "127.0.0.1");
    EXPECT_FALSE(l->config.channel);
    EXPECT_EQ(Config::from_json(read_text(root_ / "config.json"))->shard_host, "127.0.0.1");
}

TEST_F(LauncherTest, StartRewritesConfigInFullForm) {
    write_config(R"(["/uo","ali"])");
    auto l = Launcher::load();
    ASSERT_TRUE(l);
    EXPECT_EQ(read_text(root_ / "config.json"), (Config{"/uo", "ali", {}, {}, {}, {}}.to_json()));

    write_config(R"({"dil":"en","bilinmeyen":[1,{"x":2}]})");
    l = Launcher::load();
    ASSERT_TRUE(l);
    EXPECT_EQ(read_text(root_ / "config.json"), (Config{{}, {}, {}, {}, {}, "en"}.to_json()));
    EXPECT_FALSE(fs::exists(root_ / "config.json.bad"));
}

TEST_F(LauncherTest, RejectedConfigIsKeptAsBad) {
    const std::string bad = R"({"uo_dir":5,"account":"ali","base_url":"https://yedek"})";
    write_config(bad);
    auto l = Launcher::load();
    ASSERT_TRUE(l);
    EXPECT_EQ(l->config, Config{});
    EXPECT_EQ(read_text(root_ / "config.json"), kAllNull);
    EXPECT_EQ(read_text(root_ / "config.json.bad"), bad);

    // The next start reads the rewritten file and leaves the kept copy alone.
    ASSERT_TRUE(Launcher::load());
    EXPECT_EQ(read_text(root_ / "config.json.bad"), bad);
}

TEST_F(LauncherTest, DamagedStateReadsEmpty) {
    fs::create_directories(root_);
    write_file(root_ / "state.json", R"({"files":null})");
    auto l = Launcher::load();
    ASSERT_TRUE(l);
    EXPECT_EQ(l->state, State{});
    EXPECT_EQ(read_text(root_ / "state.json"), R"({"files":null})");
}

TEST_F(LauncherTest, SaveWritesBothAndStopsAtConfig) {
    auto l = Launcher::load();
    ASSERT_TRUE(l);
    l->state.cuo_version = "1.1";
    l->config.account = "ali";
    ASSERT_TRUE(l->save());
    EXPECT_EQ(read_text(root_ / "state.json"), l->state.to_json());
    EXPECT_EQ(read_text(root_ / "config.json"), l->config.to_json());

    // The data folder removed during a run: the run does not go on in a new
    // folder that it never filled, so its save fails; the next start makes
    // the folder again.
    fs::remove_all(root_);
    EXPECT_FALSE(l->save());
    EXPECT_FALSE(fs::exists(root_));
    l = Launcher::load();
    ASSERT_TRUE(l);
    l->state.cuo_version = "1.1";
    ASSERT_TRUE(l->save());
    EXPECT_EQ(Launcher::load()->state.cuo_version, "1.1");

    // config.json cannot be replaced: state.json stays as it was.
    const std::string before = read_text(root_ / "state.json");
    fs::remove(root_ / "config.json");
    fs::create_directory(root_ / "config.json");
    write_file(root_ / "config.json" / "x", "x");
    l->state.cuo_version = "2.0";
    EXPECT_FALSE(l->save());
    EXPECT_EQ(read_text(root_ / "state.json"), before);
    EXPECT_TRUE(fs::exists(root_ / "config.json.tmp"));
    // And the start fails the same way.
    EXPECT_FALSE(Launcher::load());
}

TEST_F(LauncherTest, NoHomeFolder) {
    unsetenv("HOME");
    auto l = Launcher::load();
    ASSERT_FALSE(l);
    EXPECT_EQ(l.error().message, "Ev klasörü bulunamadı");
}
