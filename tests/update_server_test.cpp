// The fixture update server against the launcher's own pieces: its chunker
// (written apart, in Python) must cut where ours cuts, and what it publishes
// must be what the launcher expects to find.
#include <gtest/gtest.h>
#include <zstd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chunk/chunk_path.hpp"
#include "chunk/fastcdc.hpp"
#include "base/hex.hpp"
#include "base/version.hpp"
#include "support/pseudo_random.hpp"
#include "support/update_server.hpp"
#include "sync/sync_client.hpp"
#include "support/temp_folder.hpp"

using namespace tarvex;
using namespace tarvex::testing;
namespace fs = std::filesystem;

namespace {

// Decodes a zstd stream through a 64 KiB buffer. ZSTD_decompressStream returns 0 when a frame is
// fully decoded and flushed, so the last return value, kept in left, tells a whole frame from a
// cut one. left starts at 1 so that empty input, which skips the loop, is reported too.
std::string unzstd(const std::string& packed) {
    ZSTD_DCtx* d = ZSTD_createDCtx();
    std::string out;
    ZSTD_inBuffer in{packed.data(), packed.size(), 0};
    size_t left = 1;
    // zstd keeps the frame's last byte until every decoded byte is out.
    while (in.pos < in.size) {
        char buf[1 << 16];
        ZSTD_outBuffer o{buf, sizeof buf, 0};
        left = ZSTD_decompressStream(d, &o, &in);
        // An error code is a nonzero size_t, so leaving the loop here also trips the check on
        // left.
        if (ZSTD_isError(left)) break;
        out.append(buf, o.pos);
    }
    ZSTD_freeDCtx(d);
    EXPECT_EQ(left, 0u) << "incomplete or damaged zstd stream";
    return out;
}

}  // namespace

TEST(UpdateServerFixture, PublishesChunksCutWhereTheLauncherCuts) {
    TempFolder src;
    std::string mixed = splitmix_bytes(5 * 1024 * 1024 + 12345, 7);
    // The run is as long as the bytes it replaces, so the size stays 5,255,225 and the run covers
    // offsets 1,500,000 to 2,399,999.
    mixed.replace(1500000, 900000, std::string(900000, 'x'));  // a run that forces a max-size or masked cut
    const std::map<std::string, std::string> files{
        {"art.mul", mixed},
        {"maps/zeros.mul", std::string(10 * 1024 * 1024, '\0')},
        {"tiny.txt", "hello\n"},
        {"empty.bin", ""},
    };
    for (const auto& [rel, bytes] : files) write_file(src.path / rel, bytes);

    auto server = UpdateServer::start();
    const auto manifest = server.publish(src.path, {{"generated", "g-1"}});
    EXPECT_EQ(manifest["schema"], 1);
    EXPECT_EQ(manifest["generated"], "g-1");
    EXPECT_EQ(manifest["channel"], "live");
    // Catches an entry too few or too many; files.at below throws on a path that was not written.
    ASSERT_EQ(manifest["patch"].size(), files.size());

    for (const auto& pf : manifest["patch"]) {
        const std::string rel = pf["path"];
        SCOPED_TRACE(rel);
        const std::string& data = files.at(rel);
        EXPECT_EQ(pf["size"], data.size());
        EXPECT_EQ(pf["sha256"], sha256_hex(data));
        std::size_t off = 0;
        // Walks the file in step with the published list: our cutter gets the bytes from off to
        // the end, and its length must equal the listed n. The empty file passes with an empty
        // list, as off stays 0.
        for (const auto& c : pf["chunks"]) {
            const auto rest = std::span(reinterpret_cast<const unsigned char*>(data.data()) + off, data.size() - off);
            const std::size_t n = fastcdc_cut(rest);
            // Ends the test at the first differing cut, since the offsets after it would be
            // shifted too.
            ASSERT_EQ(c["n"], n) << "at offset " << off;
            const std::string piece = data.substr(off, n);
            EXPECT_EQ(c["h"], sha256_hex(piece));
            // The hash names the piece before compression, while z counts the stored, compressed
            // bytes.
            const std::string packed = read_text(server.root / chunk_path(c["h"].get<std::string>()));
            EXPECT_EQ(c["z"], packed.size());
            EXPECT_EQ(unzstd(packed), piece);
            off += n;
        }
        // A list that stops short of the end would pass the checks inside the loop.
        EXPECT_EQ(off, data.size());
    }

    const auto& art = manifest["classicuo"]["platforms"]["win-x64"];
    const std::string zip = read_text(server.root / art["url"].get<std::string>());
    EXPECT_EQ(art["size"], zip.size());
    EXPECT_EQ(art["sha256"], sha256_hex(zip));
    EXPECT_TRUE(fs::exists(server.root / "live" / "manifest.json"));
}

TEST(UpdateServerFixture, ScriptsFaultsAndLogsRequests) {
    auto server = UpdateServer::start();
    server.put("live/manifest.json", "{}");
    // Two scripted answers, a 503 and then a redirect to the same path, are used up in order. One
    // get_bytes call therefore makes three requests, the last of them served from the body put
    // above.
    server.fault("live/*", {{{"status", 503}}, {{"redirect", "/live/manifest.json"}}});
    auto client = SyncClient::for_base(server.base_url());
    auto body = client.get_bytes("live/manifest.json");
    ASSERT_TRUE(body) << body.error().chain();
    EXPECT_EQ(std::string(body->begin(), body->end()), "{}");

    const auto log = server.log();
    ASSERT_EQ(log.count("/live/manifest.json"), 3);
    EXPECT_EQ(log.requests[0].status, 503);
    EXPECT_EQ(log.requests[1].status, 302);
    EXPECT_EQ(log.requests[2].status, 200);
    EXPECT_EQ(log.requests[2].version, "HTTP/1.1");
    EXPECT_EQ(log.requests[2].header("user-agent"), "TarvexLauncher/" TARVEX_VERSION);
    EXPECT_EQ(log.max_in_flight, 1);
    server.clear_log();
    EXPECT_TRUE(server.log().requests.empty());
}
