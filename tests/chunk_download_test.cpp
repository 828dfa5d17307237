// Chunk downloads against the fixture server: the six-at-a-time limit, a
// failure that does not stop the batch, bodies that are corrupt, undecodable,
// truncated or too large, retries inside the batch and the stall bound.
#include <gtest/gtest.h>
#include <zstd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sync/chunk_download.hpp"
#include "sync/rebuild_file.hpp"
#include "chunk/chunk_path.hpp"
#include "chunk/chunk_sizes.hpp"
#include "base/hex.hpp"
#include "support/progress_recorder.hpp"
#include "support/pseudo_random.hpp"
#include "support/temp_folder.hpp"
#include "support/update_server.hpp"

using namespace tarvex;
using namespace tarvex::testing;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A published chunk as the tests need it: `h` names it on the server and in the map, `bytes` is
// the plain content it must decode to, and `z` is the manifest's figure that the download counter
// is checked against.
struct Chunk {
    std::string h;
    std::string bytes;
    std::uint64_t z = 0;
};

// Each test gets its own server, map, counter and recorder. The order of the members matters,
// since they are built from top to bottom: `src` needs `src_dir`, and `client` needs the address
// of `server`. Within a test nothing is reset by itself, so one that runs several cases clears the
// log, map or faults where its checks depend on it.
struct ChunkDownloadTest : ::testing::Test {
    TempFolder src_dir{"tarvex-chunks"};
    fs::path src = src_dir.path;
    UpdateServer server = UpdateServer::start();
    SyncClient client = SyncClient::for_base(server.base_url());
    std::vector<Chunk> chunks;  // one per published file, in file order
    ChunkMapHandle map = make_chunk_map();
    DownloadCounter counter = make_download_counter();
    ProgressRecorder reports;

    // Publishes `count` single-chunk files of pseudo-random bytes, plus any extra files.
    void publish(int count, const std::vector<std::pair<std::string, std::string>>& extra = {}) {
        std::vector<std::pair<std::string, std::string>> files;
        // Length and seed both change with `i`, so the files and their hashes differ: `f0` has
        // 20000 bytes, `f7` has 27000.
        for (int i = 0; i < count; ++i)
            files.emplace_back("f" + std::to_string(i), pseudo_random(20000 + 1000 * i, 100 + i));
        files.insert(files.end(), extra.begin(), extra.end());
        for (const auto& [name, bytes] : files) write_file(src / name, bytes);
        const auto manifest = server.publish(src);
        std::map<std::string, Chunk> by_path;
        for (const auto& pf : manifest["patch"]) {
            // Only the first chunk of each file is taken, so an extra file must fit into one chunk
            // to be covered whole.
            const auto& c = pf["chunks"].at(0);
            by_path[pf["path"]] = Chunk{c["h"], "", c["z"]};
        }
        // Puts the chunks back into the order of `files`, because tests pick them by index and the
        // manifest may be ordered otherwise: by name, `f10` comes before `f2`.
        for (const auto& [name, bytes] : files) {
            Chunk c = by_path.at(name);
            c.bytes = bytes;
            chunks.push_back(std::move(c));
        }
    }

    std::vector<std::string> hashes() const {
        std::vector<std::string> out;
        for (const auto& c : chunks) out.push_back(c.h);
        return out;
    }

    // The list as the run hands it over: each hash with its length in the
    // manifest, 0 for a name that the manifest does not hold.
    Status download(std::vector<std::string> list, std::uint64_t total = 1u << 30) {
        // All published chunks go in as if they belonged to one file, so that with_lengths can
        // find the length of any hash in `list`.
        PatchFile published;
        for (const auto& c : chunks) published.chunks.push_back({c.h, c.bytes.size(), c.z});
        return download_chunks(client, with_lengths(std::move(list), published), map, counter, reports.fn(), "art.mul",
                               total);
    }

    std::string address(const std::string& h) const { return server.base_url() + "/" + chunk_path(h); }
};

}  // namespace

TEST_F(ChunkDownloadTest, StoresEveryChunkCountsCompressedBytesAndReports) {
    publish(8);
    std::uint64_t z_sum = 0;
    for (const auto& c : chunks) z_sum += c.z;
    // The total lies 1000 above the sum, so a last `done` equal to the sum comes from counting and
    // not from the cap.
    ASSERT_TRUE(download(hashes(), z_sum + 1000));

    ASSERT_EQ(map->chunks.size(), 8u);
    // operator[] would add an empty entry for a missing hash, so the size has to be checked before
    // this line.
    for (const auto& c : chunks) EXPECT_EQ(std::string(map->chunks[c.h].begin(), map->chunks[c.h].end()), c.bytes);
    EXPECT_EQ(counter->load(), z_sum);
    ASSERT_EQ(reports.reports.size(), 8u);
    std::uint64_t last = 0;
    for (const auto& p : reports.reports) {
        EXPECT_EQ(p.phase, "patch");
        EXPECT_EQ(p.label, "art.mul");
        EXPECT_EQ(p.total, z_sum + 1000);
        // Strictly rising values mean that reports arrive in the order in which the counter grew,
        // although the fetches may end in any order.
        EXPECT_GT(p.done, last);
        last = p.done;
    }
    EXPECT_EQ(last, z_sum);
    for (const auto& c : chunks) EXPECT_EQ(server.log().count(chunk_path(c.h)), 1);
}

TEST_F(ChunkDownloadTest, DoneStopsAtTheTotalAndTheCounterIsShared) {
    publish(3);
    // The counter starts as if earlier files had brought it to 500. A single chunk adds more than
    // the 100 left, so already the first report is capped at 600, while the counter itself runs
    // on.
    counter->store(500);
    ASSERT_TRUE(download(hashes(), 600));
    EXPECT_EQ(counter->load(), 500 + chunks[0].z + chunks[1].z + chunks[2].z);
    ASSERT_EQ(reports.reports.size(), 3u);
    for (const auto& p : reports.reports) EXPECT_EQ(p.done, 600u);
}

TEST_F(ChunkDownloadTest, NeverMoreThanSixInFlight) {
    publish(14);
    // The first six are held until all six are in; each later one is slow
    // enough for a seventh in flight to show.
    server.fault("chunks/*", {{{"hold", "six"}, {"times", 6}}, {{"delay_ms", 400}, {"times", -1}}});
    Status st;
    std::thread run([&] { st = download(hashes()); });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The limit keeps the test from hanging when fewer than six requests come: the hold is then
    // released all the same and the checks below fail.
    while (server.log().requests.size() < 6 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server.release("six");
    // `st` belongs to the other thread until this join. The join must also precede the first
    // ASSERT, which returns from the test on failure: destroying a std::thread that is still
    // joinable ends the program.
    run.join();
    ASSERT_TRUE(st);
    const auto log = server.log();
    EXPECT_EQ(log.requests.size(), 14u);
    // Equality can be asked for because the hold keeps six requests in together. An upper bound
    // would also pass for a batch that fetches one chunk at a time.
    EXPECT_EQ(log.max_in_flight, static_cast<int>(CHUNK_CONCURRENCY));
    // The first six to arrive are the first six of the list.
    std::set<std::string> first, want;
    // Compared as sets, since the six may arrive in any order. A logged path starts with a slash
    // that chunk_path does not give.
    for (int i = 0; i < 6; ++i) {
        first.insert(log.requests[i].path.substr(1));
        want.insert(chunk_path(chunks[i].h));
    }
    EXPECT_EQ(first, want);
    EXPECT_EQ(map->chunks.size(), 14u);
}

TEST_F(ChunkDownloadTest, OneFailureDoesNotStopTheOthers) {
    publish(8);
    server.fault(chunk_path(chunks[1].h), {{{"status", 404}, {"times", -1}}});
    auto st = download(hashes());
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().message, "indirilemedi: " + address(chunks[1].h));
    ASSERT_TRUE(st.error().cause);
    EXPECT_EQ(st.error().cause->message, "HTTP 404");
    const auto log = server.log();
    // A 404 is tried three times, unlike the 429 in RejectionIsNotRetried; each of the others is
    // requested once.
    for (std::size_t i = 0; i < chunks.size(); ++i) EXPECT_EQ(log.count(chunk_path(chunks[i].h)), i == 1 ? 3 : 1) << i;
    EXPECT_EQ(map->chunks.size(), 7u);
    EXPECT_FALSE(map->chunks.contains(chunks[1].h));
    EXPECT_EQ(reports.reports.size(), 7u);
}

TEST_F(ChunkDownloadTest, FirstFailureInOrderOfEndingIsReturned) {
    publish(8);
    // Chunk 1 fails slowly (three attempts with pauses), chunk 6 at once.
    server.fault(chunk_path(chunks[1].h), {{{"status", 500}, {"times", -1}}});
    // Without `times` the action serves one request. Bad content is not fetched again, so this
    // chunk fails while chunk 1 is still in its pauses, and its error is returned although it
    // stands later in the list.
    server.fault(chunk_path(chunks[6].h), {{{"corrupt", "content"}}});
    auto st = download(hashes());
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().message.starts_with("parça bozuk indi: " + chunks[6].h + " (gelen ")) << st.error().message;
    EXPECT_EQ(map->chunks.size(), 6u);
}

TEST_F(ChunkDownloadTest, BadBodiesFailWithoutStoringOrCounting) {
    publish(1, {{"zeros", std::string(CHUNK_MAX_SIZE, '\0')}});
    // These references hold only while nothing more is published, since a growing `chunks` may
    // move its elements.
    const Chunk& c = chunks[0];
    const Chunk& big = chunks[1];
    ASSERT_EQ(big.bytes.size(), CHUNK_MAX_SIZE);
    struct Case {
        const char* name;
        const Chunk* chunk;
        json action;
        std::string message;
        bool prefix = false;  // message is only the start
    };
    // A body that decodes to the wrong bytes gives the message with both hashes; one that cannot
    // be decoded to its end, or runs past the limit, gives the other. The empty body is of the
    // first kind: it decodes to nothing, and the hash shown is that of an empty string.
    const std::vector<Case> cases{
        {"other content", &c, {{"corrupt", "content"}}, "parça bozuk indi: " + c.h + " (gelen ", true},
        {"empty body", &c, {{"body_b64", ""}}, "parça bozuk indi: " + c.h + " (gelen " + sha256_hex("") + ")"},
        {"no zstd", &c, {{"corrupt", "garbage"}}, "parça açılamadı"},
        {"truncated stream", &c, {{"truncate", c.z / 2}}, "parça açılamadı"},
        {"one byte too large", &big, {{"zstd_zeros", CHUNK_MAX_SIZE + 1}}, "parça açılamadı"},
        {"decompression bomb", &big, {{"zstd_zeros", 256u << 20}}, "parça açılamadı"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        server.clear_log();
        // The action is used up by one request, so a second fetch would get the good body and
        // succeed.
        server.fault(chunk_path(k.chunk->h), json::array({k.action}));
        auto st = download({k.chunk->h});
        ASSERT_FALSE(st);
        if (k.prefix) {
            EXPECT_TRUE(st.error().message.starts_with(k.message)) << st.error().message;
        } else {
            EXPECT_EQ(st.error().message, k.message);
        }
        if (k.message == "parça açılamadı") {
            EXPECT_TRUE(st.error().cause);
        }
        // The map, the counter and the recorder are not cleared between cases, so whatever one
        // case left behind would fail the later ones too.
        EXPECT_TRUE(map->chunks.empty());
        EXPECT_EQ(counter->load(), 0u);
        EXPECT_TRUE(reports.reports.empty());
        EXPECT_EQ(server.log().count(chunk_path(k.chunk->h)), 1);  // not fetched again
    }
    // A chunk of exactly the largest size decodes.
    auto whole = download({big.h});
    // With the faults used up, this is the published body, which decodes to exactly CHUNK_MAX_SIZE
    // zeros: the limit itself is still allowed.
    ASSERT_TRUE(whole) << whole.error().chain();
    EXPECT_EQ(map->chunks.at(big.h).size(), CHUNK_MAX_SIZE);
}

TEST_F(ChunkDownloadTest, CorruptMessageNamesExpectedThenComputed) {
    publish(1);
    std::string upper = chunks[0].h;
    for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // A server that serves the chunk under the upper-case name too.
    server.put(chunk_path(upper), read_text(server.root / chunk_path(chunks[0].h)));
    // This name is not among the published ones, so it goes in with length 0. The content decodes,
    // but the computed hash is in lower case and is compared letter by letter, so the chunk counts
    // as corrupt.
    auto st = download({upper}, 10);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().message, "parça bozuk indi: " + upper + " (gelen " + chunks[0].h + ")");
    EXPECT_FALSE(st.error().cause);
}

TEST_F(ChunkDownloadTest, TransportFailuresAreRetriedInsideTheBatch) {
    publish(4);
    const std::string slow = chunk_path(chunks[0].h);
    // The first request gets a 503, the second is cut off after 5 bytes and the third is served
    // whole.
    server.fault(slow, {{{"status", 503}}, {{"cut", 5}}});
    ASSERT_TRUE(download(hashes()));
    EXPECT_EQ(map->chunks.size(), 4u);
    const auto log = server.log();
    ASSERT_EQ(log.count(slow), 3);
    const auto gaps = log.gaps_ms(slow);
    EXPECT_GE(gaps[0], 400);
    EXPECT_GE(gaps[1], 800);
    // The others were not held up by the pauses.
    const double retry_start = log.to(slow)[1].start;
    for (std::size_t i = 1; i < chunks.size(); ++i) EXPECT_LT(log.to(chunk_path(chunks[i].h))[0].end, retry_start);
    // Chunk 0 counts once, without the bytes of the attempt that was cut off.
    EXPECT_EQ(counter->load(), chunks[0].z + chunks[1].z + chunks[2].z + chunks[3].z);
}

TEST_F(ChunkDownloadTest, RejectionIsNotRetried) {
    publish(2);
    server.fault(chunk_path(chunks[0].h), {{{"status", 429}}});
    auto st = download(hashes());
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().message.starts_with("Güncelleme sunucusu isteği reddetti (HTTP 429)."));
    EXPECT_TRUE(st.error().message.ends_with("\n" + address(chunks[0].h)));
    EXPECT_EQ(server.log().count(chunk_path(chunks[0].h)), 1);
    // The rejection ends only its own chunk; the other one is still fetched and stored.
    EXPECT_EQ(map->chunks.size(), 1u);
}

TEST_F(ChunkDownloadTest, StalledChunkIsAbortedAndRetried) {
    publish(2);
    client.stall_seconds = 1;
    // The server falls silent for 30 seconds after 10 bytes, while the client puts up with one.
    // The bound of 20 seconds lies between, so a client that sat out the stall would fail.
    server.fault(chunk_path(chunks[0].h), {{{"stall_after", 10}, {"stall_ms", 30000}}});
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(download(hashes()));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    EXPECT_EQ(server.log().count(chunk_path(chunks[0].h)), 2);
    EXPECT_EQ(map->chunks.size(), 2u);
    EXPECT_EQ(counter->load(), chunks[0].z + chunks[1].z);  // the stalled attempt's bytes are not counted
}

// A chunk that arrives at a few hundred bytes a second is given up on and
// fetched again; the slow attempt's bytes are not counted.
TEST_F(ChunkDownloadTest, TrickledChunkIsAbortedAndRetried) {
    publish(2);
    ASSERT_GT(chunks[0].z, 6000u);
    client.stall_seconds = 1;
    // At 300 bytes a second, the more than 6000 bytes asserted above need over 20 seconds, so the
    // first attempt cannot finish before it is given up.
    server.fault(chunk_path(chunks[0].h), {{{"trickle_bps", 300}}});
    ASSERT_TRUE(download(hashes()));
    EXPECT_EQ(server.log().count(chunk_path(chunks[0].h)), 2);
    EXPECT_EQ(map->chunks.size(), 2u);
    EXPECT_EQ(counter->load(), chunks[0].z + chunks[1].z);
}

TEST_F(ChunkDownloadTest, EmptyListAndUnusableNames) {
    publish(2);
    EXPECT_TRUE(download({}));
    EXPECT_TRUE(server.log().requests.empty());

    // An unusable name stands before each usable one, so a batch that gave up on the first bad
    // name would leave good chunks out.
    auto st = download({"", chunks[0].h, "\xc3\xa9" + chunks[1].h, chunks[1].h});
    ASSERT_FALSE(st);
    EXPECT_FALSE(st.error().message.empty());
    const auto log = server.log();
    EXPECT_EQ(log.requests.size(), 2u);  // only the two usable names were requested
    EXPECT_EQ(map->chunks.size(), 2u);
}

TEST_F(ChunkDownloadTest, BodyOfSeveralFramesDecodes) {
    publish(1);
    const std::string& bytes = chunks[0].bytes;
    std::string body;
    // The 20000 bytes become two frames of 7000 and 13000. The hash covers both together, so
    // decoding that ended after the first frame would not match.
    for (const std::string& part : {bytes.substr(0, 7000), bytes.substr(7000)}) {
        std::string frame(ZSTD_compressBound(part.size()), '\0');
        frame.resize(ZSTD_compress(frame.data(), frame.size(), part.data(), part.size(), 3));
        body += frame;
    }
    static const char* b64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string enc;
    // Encodes the body as Base64, the form that the fault takes: three bytes make 24 bits, read as
    // four groups of six, and a short end is padded. A single last byte 0x4D gives v = 0x4D0000,
    // the indexes 19 and 16, and so `TQ==`.
    for (std::size_t i = 0; i < body.size(); i += 3) {
        std::uint32_t v = static_cast<unsigned char>(body[i]) << 16;
        if (i + 1 < body.size()) v |= static_cast<unsigned char>(body[i + 1]) << 8;
        if (i + 2 < body.size()) v |= static_cast<unsigned char>(body[i + 2]);
        enc += b64[v >> 18 & 63];
        enc += b64[v >> 12 & 63];
        enc += i + 1 < body.size() ? b64[v >> 6 & 63] : '=';
        enc += i + 2 < body.size() ? b64[v & 63] : '=';
    }
    server.fault(chunk_path(chunks[0].h), {{{"body_b64", enc}}});
    auto st = download(hashes());
    ASSERT_TRUE(st) << st.error().chain();
    EXPECT_EQ(std::string(map->chunks[chunks[0].h].begin(), map->chunks[chunks[0].h].end()), bytes);
    // The counter follows the bytes that arrived, here the two frames, not the figure in the
    // manifest.
    EXPECT_EQ(counter->load(), body.size());
}

// A chunk longer than the chunker cuts is taken when the manifest names its
// length (the hash decides whether it is right); decoding still stops one
// byte past that length, or past CHUNK_MAX_SIZE when no length is named.
TEST_F(ChunkDownloadTest, AChunkOverTheLargestSizeIsTakenUpToItsNamedLength) {
    const std::size_t n = CHUNK_MAX_SIZE + (1u << 20);
    const std::string bytes = pseudo_random(n, 77);
    const std::string h = sha256_hex(bytes);
    std::string body(ZSTD_compressBound(n), '\0');
    body.resize(ZSTD_compress(body.data(), body.size(), bytes.data(), bytes.size(), 1));
    // Put on the server by hand, since publishing would cut content of this length into several
    // chunks.
    server.put(chunk_path(h), body);

    ASSERT_TRUE(download_chunks(client, std::vector<ChunkRef>{{h, n, body.size()}}, map, counter, reports.fn(),
                                "art.mul", 1u << 30))
        << "named length";
    EXPECT_TRUE(map->chunks.at(h) == std::vector<unsigned char>(bytes.begin(), bytes.end()));

    struct Case {
        const char* name;
        std::uint64_t named;
        json action;
    };
    // The limit is the larger of the named length and CHUNK_MAX_SIZE. With 0 or 1000 named it is
    // the latter, so the real body, 1 MiB longer, is refused. The last two cases name `n` and are
    // sent more than that.
    const std::vector<Case> cases{
        {"no length named", 0, json::object()},
        {"named shorter than the chunker's largest", 1000, json::object()},
        {"one byte past the named length", n, {{"zstd_zeros", n + 1}}},
        {"decompression bomb", n, {{"zstd_zeros", 256u << 20}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The successful download above left the chunk in the map, where it would fail the check
        // for emptiness below.
        map->chunks.clear();
        server.clear_faults();
        if (!k.action.empty()) server.fault(chunk_path(h), json::array({k.action}));
        auto st = download_chunks(client, std::vector<ChunkRef>{{h, k.named, 0}}, map, counter, reports.fn(), "art.mul",
                                  1u << 30);
        ASSERT_FALSE(st);
        EXPECT_EQ(st.error().message, "parça açılamadı");
        EXPECT_TRUE(map->chunks.empty());
    }
}

// A stop asked from another thread ends the batch at once: the fetches in
// flight are dropped and no other one starts, stored or reported.
TEST_F(ChunkDownloadTest, AStopDropsTheFetchesInFlightAndStartsNoOther) {
    publish(12);
    // No answer comes before 3 seconds have passed, so no chunk can be complete when the stop is
    // asked.
    server.fault("chunks/*", {{{"delay_ms", 3000}, {"times", -1}}});
    std::vector<ChunkRef> list;
    for (const auto& c : chunks) list.push_back({c.h, c.bytes.size(), c.z});
    struct Case {
        const char* name;
        bool before;  // asked before the call, or once six requests are in
        std::size_t requests;
    };
    const std::vector<Case> cases{{"asked before", true, 0}, {"asked while six are in flight", false, 6}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        server.clear_log();
        // Each case needs a stop of its own, as one already asked would end the next batch before
        // its first request.
        platform::HttpStop stop;
        if (k.before) stop.ask();
        Status st;
        std::thread run(
            [&] { st = download_chunks(client, list, map, counter, reports.fn(), "art.mul", 1u << 30, &stop); });
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!k.before && server.log().requests.size() < 6 && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto asked = std::chrono::steady_clock::now();
        // In the first case this asks a second time, which must change nothing.
        stop.ask();
        // The batch reads `stop` through a pointer and writes `st`, so it must have ended before
        // either is read or goes out of scope.
        run.join();
        const auto took = std::chrono::steady_clock::now() - asked;
        ASSERT_FALSE(st);
        EXPECT_EQ(st.error().message, DOWNLOAD_STOPPED);
        EXPECT_LT(took, std::chrono::milliseconds(2000));  // well before a delayed answer
        // Leaves time for a request started after the stop to reach the server and show in the
        // count.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(server.log().requests.size(), k.requests);
        EXPECT_TRUE(map->chunks.empty());
        EXPECT_EQ(counter->load(), 0u);
        EXPECT_TRUE(reports.reports.empty());
    }
}
