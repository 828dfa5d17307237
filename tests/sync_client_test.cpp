// The update server's client against the fixture server: request shape,
// retries with their pauses (read from the server's log), the rejection of
// 403/429, the stall bound.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/version.hpp"
#include "lib/launcher.hpp"
#include "support/update_server.hpp"
#include "sync/sync_client.hpp"

using namespace tarvex;
using namespace tarvex::testing;
using nlohmann::json;

namespace {

const char* const PATH = "live/manifest.json";

std::string rejection(int status, const std::string& address) {
    return "Güncelleme sunucusu isteği reddetti (HTTP " + std::to_string(status) +
           "). CDN'in bot koruması ya da hız sınırı engelliyor olabilir.\n" + address;
}

// The steady clock does not follow changes of the system time, so a measured pause cannot come out
// too short or negative.
double elapsed_ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

std::string text(const std::vector<unsigned char>& b) { return {b.begin(), b.end()}; }

// Each test gets a server and a client of its own. Members are built in the order they are
// declared, so server must stay first: the client and the address both take its base URL.
struct SyncClientTest : ::testing::Test {
    UpdateServer server = UpdateServer::start();
    SyncClient client = SyncClient::for_base(server.base_url());
    std::string address = server.base_url() + "/" + PATH;

    void SetUp() override { server.put(PATH, "{\"ok\":1}"); }
};

}  // namespace

// Slashes that end the base and those that start the path are dropped, then one is put between
// them. An empty base still gets that slash, so "///" and "a" give "/a". Spaces are neither
// trimmed nor escaped.
TEST(SyncClientUrl, JoinsBaseAndPathWithOneSlash) {
    struct Case {
        const char* base;
        const char* path;
        const char* want;
    };
    for (const Case& c : std::vector<Case>{
             {"https://u.example", "live/manifest.json", "https://u.example/live/manifest.json"},
             {"https://u.example/", "/live/manifest.json", "https://u.example/live/manifest.json"},
             {"https://u.example///", "//live/manifest.json", "https://u.example/live/manifest.json"},
             {"https://u.example/cdn/", "chunks/ab/x.zst", "https://u.example/cdn/chunks/ab/x.zst"},
             {"", "live/manifest.json", "/live/manifest.json"},
             {"///", "a", "/a"},
             {" https://u.example ", "a b", " https://u.example /a b"},
         }) {
        EXPECT_EQ(SyncClient::for_base(c.base).url(c.path), c.want) << c.base << " + " << c.path;
    }
}

TEST(LauncherSettings, DefaultsAndConfiguredValues) {
    Launcher l;
    EXPECT_EQ(l.channel(), "live");
    EXPECT_EQ(l.base_url(), DEFAULT_BASE_URL);
    EXPECT_FALSE(l.uo_dir());
    EXPECT_EQ(SyncClient::new_(l).base, DEFAULT_BASE_URL);
    l.config.channel = "test";
    l.config.base_url = "http://h.example//";
    l.config.uo_dir = "/games/uo";
    EXPECT_EQ(l.channel(), "test");
    EXPECT_EQ(l.base_url(), "http://h.example//");  // kept as configured
    EXPECT_EQ(SyncClient::new_(l).base, "http://h.example");
    EXPECT_EQ(l.uo_dir(), std::filesystem::path("/games/uo"));
}

TEST_F(SyncClientTest, SendsTheFixedRequestShape) {
    auto body = client.get_bytes(PATH);
    ASSERT_TRUE(body) << body.error().chain();
    EXPECT_EQ(text(*body), "{\"ok\":1}");
    const auto log = server.log();
    ASSERT_EQ(log.requests.size(), 1u);
    const auto& r = log.requests[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, "/live/manifest.json");
    EXPECT_EQ(r.version, "HTTP/1.1");
    std::vector<std::string> names;
    for (const auto& h : r.headers) names.push_back(h.first);
    // The whole list is compared in order, so a header added by the HTTP library, such as
    // Accept-Encoding, would fail here.
    EXPECT_EQ(names, (std::vector<std::string>{"Host", "User-Agent", "Accept"}));
    EXPECT_EQ(r.header("User-Agent"), "TarvexLauncher/" TARVEX_VERSION);
    EXPECT_EQ(r.header("Accept"), "*/*");

    // The next request of the same client reuses the connection.
    ASSERT_TRUE(client.get_bytes(PATH));
    const auto again = server.log();
    ASSERT_EQ(again.requests.size(), 2u);
    // The same port on the client's side means the same TCP connection.
    EXPECT_EQ(again.requests[1].client_port, r.client_port);
}

TEST_F(SyncClientTest, RetriesWithGrowingPausesUntilSuccess) {
    // The first two requests get 503 and the third gets the stored body, which makes three
    // requests with two gaps between them.
    server.fault(PATH, {{{"status", 503}, {"times", 2}}});
    auto body = client.get_bytes(PATH);
    ASSERT_TRUE(body) << body.error().chain();
    EXPECT_EQ(text(*body), "{\"ok\":1}");
    const auto log = server.log();
    ASSERT_EQ(log.count(PATH), 3);
    const auto gaps = log.gaps_ms(PATH);
    // The pauses start at 400 ms and double. The upper bound on the first gap shows that it really
    // is the short pause and not already the 800 ms one.
    EXPECT_GE(gaps[0], 400);
    EXPECT_LT(gaps[0], 800);
    EXPECT_GE(gaps[1], 800);
}

TEST_F(SyncClientTest, ThreeFailuresGiveTheAddressWithTheLastCause) {
    // One fault for each attempt, used up in order, so the cause in the error must be the third
    // status and not the first.
    server.fault(PATH, {{{"status", 500}}, {{"status", 502}}, {{"status", 404}}});
    const auto t0 = std::chrono::steady_clock::now();
    auto body = client.get_bytes(PATH);
    ASSERT_FALSE(body);
    // Three doubling pauses add up to this bound: 400 + 800 + 1600 = 2800 ms. The first two alone
    // would give 1200.
    EXPECT_GE(elapsed_ms(t0), 2800);  // a pause after the third failure too
    EXPECT_EQ(body.error().message, "indirilemedi: " + address);
    ASSERT_TRUE(body.error().cause);
    EXPECT_EQ(body.error().cause->message, "HTTP 404");
    EXPECT_EQ(server.log().count(PATH), 3);
}

TEST_F(SyncClientTest, FinalRedirectStatusCountsAsAStatus) {
    // The fault covers all three attempts; with fewer, a later one would fetch the body and the
    // call would succeed.
    server.fault(PATH, {{{"status", 302}, {"times", 3}}});  // no Location: nothing to follow
    auto body = client.get_bytes(PATH);
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error().message, "indirilemedi: " + address);
    ASSERT_TRUE(body.error().cause);
    EXPECT_EQ(body.error().cause->message, "HTTP 302");
}

// 403 and 429 are not retried: one request, no pause, and an error without a cause, since its
// message already names the status.
TEST_F(SyncClientTest, RejectionEndsAtOnce) {
    for (int status : {403, 429}) {
        server.clear_log();
        server.fault(PATH, {{{"status", status}}});
        const auto t0 = std::chrono::steady_clock::now();
        auto body = client.get_bytes(PATH);
        ASSERT_FALSE(body);
        // 400 ms is the shortest pause, so a lower time means that none was made.
        EXPECT_LT(elapsed_ms(t0), 400);
        EXPECT_EQ(body.error().message, rejection(status, address));
        EXPECT_FALSE(body.error().cause);
        EXPECT_EQ(server.log().count(PATH), 1);
    }
}

// A 500 is retried after the first pause, but the 429 that follows ends the call. That leaves two
// requests instead of three, and the message is the rejection, not the general download error.
TEST_F(SyncClientTest, RejectionAfterAnotherFailure) {
    server.fault(PATH, {{{"status", 500}}, {{"status", 429}}});
    auto body = client.get_bytes(PATH);
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error().message, rejection(429, address));
    const auto log = server.log();
    ASSERT_EQ(log.count(PATH), 2);
    EXPECT_GE(log.gaps_ms(PATH)[0], 400);
}

TEST_F(SyncClientTest, EveryTwoHundredStatusIsSuccess) {
    for (int status : {200, 201, 204, 206, 299}) {
        server.fault(PATH, {{{"status", status}}});
        auto body = client.get_bytes(PATH);
        ASSERT_TRUE(body) << status << ": " << body.error().chain();
        // A 204 answer has no body in HTTP, so empty bytes are right there even though the server
        // holds a file at PATH.
        EXPECT_EQ(text(*body), status == 204 ? "" : "{\"ok\":1}") << status;
    }
    // An empty file is a success as well: no bytes is not taken for a broken transfer.
    server.put(PATH, "");
    auto empty = client.get_bytes(PATH);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST_F(SyncClientTest, BrokenBodyIsRetried) {
    // The first answer breaks off early. What had arrived must be dropped before the second try,
    // or the result would hold more than the 8 bytes of the body.
    server.fault(PATH, {{{"cut", 3}}});
    auto body = client.get_bytes(PATH);
    ASSERT_TRUE(body) << body.error().chain();
    EXPECT_EQ(text(*body), "{\"ok\":1}");
    EXPECT_EQ(server.log().count(PATH), 2);

    server.clear_log();
    // With all three answers cut, no attempt is left and the call fails like any other download,
    // with the last failure as its cause.
    server.fault(PATH, {{{"cut", 3}, {"times", 3}}});
    auto failed = client.get_bytes(PATH);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "indirilemedi: " + address);
    EXPECT_TRUE(failed.error().cause);
}

TEST_F(SyncClientTest, FollowsRedirectsUpToTen) {
    server.put("elsewhere/m.json", "moved");
    server.fault(PATH, {{{"redirect", "/elsewhere/m.json"}}});
    auto body = client.get_bytes(PATH);
    ASSERT_TRUE(body) << body.error().chain();
    EXPECT_EQ(text(*body), "moved");

    server.clear_log();
    // The address redirects to itself and the fault never runs out, so only the client's own limit
    // ends each attempt.
    server.fault("loop/*", {{{"redirect", "/loop/x"}, {"times", -1}}});
    auto looped = client.get_bytes("loop/x");
    ASSERT_FALSE(looped);
    EXPECT_EQ(looped.error().message, "indirilemedi: " + server.base_url() + "/loop/x");
    EXPECT_EQ(server.log().count("loop/x"), 3 * 11);  // the first request and ten redirects, three times
}

// An empty base leaves an address without a host. No request can be sent, yet the failure is
// handled like a lost connection, with three attempts and all their pauses, 2800 ms in total.
TEST(SyncClientNoHost, EmptyBaseFailsThreeTimesAsTransport) {
    Launcher l;
    l.config.base_url = "";
    const auto client = SyncClient::new_(l);
    const auto t0 = std::chrono::steady_clock::now();
    auto body = client.get_bytes(PATH);
    ASSERT_FALSE(body);
    EXPECT_GE(elapsed_ms(t0), 2800);
    EXPECT_EQ(body.error().message, "indirilemedi: /live/manifest.json");
    EXPECT_TRUE(body.error().cause);
}

// A server that keeps sending, but only a few hundred bytes a second, is
// given up on like a stalled one and asked again.
TEST_F(SyncClientTest, TrickledTransferIsAbortedAndRetried) {
    const std::string big(6000, 'x');
    server.put("big.bin", big);
    client.stall_seconds = 1;
    // At 300 bytes a second the 6000 bytes would take 20 s, far beyond the 1 s bound. The fault
    // holds for one request, so the second attempt gets the file at full speed.
    server.fault("big.bin", {{{"trickle_bps", 300}}});
    auto body = client.get_bytes("big.bin");
    ASSERT_TRUE(body) << body.error().chain();
    EXPECT_EQ(text(*body), big);
    EXPECT_EQ(server.log().count("big.bin"), 2);
}

TEST_F(SyncClientTest, StalledTransferIsAbortedAndRetried) {
    client.stall_seconds = 1;
    // Two bytes arrive, then nothing for 30 s. The 1 s bound has to end the first attempt; the
    // limit of 20 s below leaves room for a slow machine and still rules out waiting for the stall
    // to end.
    server.fault(PATH, {{{"stall_after", 2}, {"stall_ms", 30000}}});
    const auto t0 = std::chrono::steady_clock::now();
    auto body = client.get_bytes(PATH);
    ASSERT_TRUE(body) << body.error().chain();
    EXPECT_EQ(text(*body), "{\"ok\":1}");
    EXPECT_LT(elapsed_ms(t0), 20000);  // given up long before the stall ends
    EXPECT_EQ(server.log().count(PATH), 2);
}
