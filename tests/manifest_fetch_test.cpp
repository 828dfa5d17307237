// A channel's manifest from the fixture server: address, decoding, schema.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_folder.hpp"
#include "support/update_server.hpp"
#include "sync/manifest_fetch.hpp"

using namespace tarvex;
using namespace tarvex::testing;
namespace fs = std::filesystem;

namespace {

// Publishes from a folder with one file at the top and one in a subfolder, so a path with a
// separator is covered. Members are built top down: src needs src_dir, and client needs the
// running server's address.
struct ManifestFetchTest : ::testing::Test {
    TempFolder src_dir{"tarvex-mf"};
    fs::path src = src_dir.path;
    UpdateServer server = UpdateServer::start();
    SyncClient client = SyncClient::for_base(server.base_url() + "/");

    ManifestFetchTest() {
        fs::create_directories(src / "sub");
        write_file(src / "art.mul", std::string(300000, 'a'));
        write_file(src / "sub" / "map0.mul", "map");
    }
};

}  // namespace

TEST_F(ManifestFetchTest, FetchesAndDecodesThePublishedChannel) {
    const auto published = server.publish(src, {{"channel", "test"}, {"generated", "2026-12-26 10:00"}});
    // A leading slash on the channel must not change the request: both spellings are expected at
    // /test/manifest.json, with one request each.
    for (const char* channel : {"test", "/test"}) {
        auto m = fetch_manifest(client, channel);
        ASSERT_TRUE(m) << m.error().chain();
        EXPECT_EQ(m->schema, 1u);
        EXPECT_EQ(m->generated, "2026-12-26 10:00");
        EXPECT_EQ(m->channel, "test");
        ASSERT_EQ(m->patch.size(), 2u);
        EXPECT_EQ(m->patch[0].path, "art.mul");
        // Hashes and chunk counts are compared with what publish() returned, so the test holds no
        // fixed values for them.
        EXPECT_EQ(m->patch[0].sha256, published["patch"][0]["sha256"]);
        EXPECT_EQ(m->patch[0].chunks.size(), published["patch"][0]["chunks"].size());
        EXPECT_EQ(m->patch[1].path, "sub/map0.mul");
        EXPECT_EQ(m->classicuo.platforms.at("win-x64").sha256,
                  published["classicuo"]["platforms"]["win-x64"]["sha256"]);
    }
    const auto log = server.log();
    ASSERT_EQ(log.requests.size(), 2u);
    for (const auto& r : log.requests) EXPECT_EQ(r.path, "/test/manifest.json");
}

TEST_F(ManifestFetchTest, SchemaIsCheckedOnlyAfterDecoding) {
    // Decoding succeeds here in spite of the schema number, so the version check is what rejects
    // the manifest.
    server.publish(src, {{"manifest", {{"schema", 2}}}});
    auto m = fetch_manifest(client, "live");
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().message, "Manifest sürümü 2 destelenmiyor (bu launcher 1 bekliyor). Launcher'ı güncelleyin.");

    // Schema 2 again, but `shard` is absent. The decoding fault comes back instead of the version
    // message, which shows the order of the two checks.
    server.put("live/manifest.json", R"({"schema": 2, "generated": "x", "channel": "live"})");
    m = fetch_manifest(client, "live");
    ASSERT_FALSE(m);
    EXPECT_TRUE(m.error().message.starts_with("missing field `shard`")) << m.error().message;
}

TEST_F(ManifestFetchTest, BadBodiesAndRequestErrorsPassThrough) {
    server.put("live/manifest.json", "");
    auto m = fetch_manifest(client, "live");
    ASSERT_FALSE(m);
    EXPECT_TRUE(m.error().message.starts_with("EOF while parsing a value")) << m.error().message;

    // The body put above is the empty one; the refusal must be reported by its status, not as a
    // parse error.
    server.fault("live/manifest.json", {{{"status", 403}}});
    m = fetch_manifest(client, "live");
    ASSERT_FALSE(m);
    EXPECT_TRUE(m.error().message.starts_with("Güncelleme sunucusu isteği reddetti (HTTP 403)."));

    // Nothing was put under this channel; the error names the full address asked for.
    m = fetch_manifest(client, "nosuch");
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().message, "indirilemedi: " + server.base_url() + "/nosuch/manifest.json");
}
