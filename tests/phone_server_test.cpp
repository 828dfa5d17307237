/*
 * Checks the small HTTP server that hands the client folder to a phone, mostly over real sockets
 * on the loopback address. Served builds the folder, starts the server and takes port and token
 * out of the announced URL. Requests then go out as raw text through talk, or through libcurl
 * where a real client matters, and the replies are compared byte for byte. Idle time runs on a
 * FakeClock that the tests move by hand, while the send and receive limits run in real time.
 * Server and phone share one process, so the tests can count open sockets and files to see what
 * the server still holds.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <curl/curl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "phone/lan_address.hpp"
#include "phone/phone_request.hpp"
#include "phone/phone_server.hpp"
#include "platform/beneath.hpp"
#include "support/temp_folder.hpp"

using namespace tarvex;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using namespace tarvex::testing;

// Seconds the test moves by hand; shared with the server's threads.
struct FakeClock {
    // Held by shared_ptr so that the function given to the server reads the same counter the test
    // sets.
    std::shared_ptr<std::atomic<long>> secs = std::make_shared<std::atomic<long>>(0);
    std::chrono::steady_clock::time_point base = std::chrono::steady_clock::now();

    PhoneClock fn() const {
        // The function holds its own reference to the counter and a copy of base, so a server
        // thread may still call it after the FakeClock is gone.
        return [s = secs, b = base] { return b + std::chrono::seconds(s->load()); };
    }
    void set(long s) const { secs->store(s); }
};

// Polls in real time, independent of FakeClock. The extra call after the limit gives a late
// condition one last chance and makes sure pred runs at least once.
bool wait_until(const std::function<bool()>& pred, std::chrono::milliseconds limit = 3000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return pred();
}

// Returns a connected socket, or -1 with errno as connect left it. Callers compare that errno with
// ECONNREFUSED.
int connect_to(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        // close may overwrite errno, so the reason for the failed connect is kept across it.
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    // Without a receive limit, a server that never closed would hang the test. After 10 seconds
    // recv fails and read_all returns what it has.
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

void send_text(int fd, std::string_view data) {
    while (!data.empty()) {
        // send may take only part of the data, so the rest goes round again. MSG_NOSIGNAL turns
        // writing to a closed connection into an error, where a signal would end the test program.
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        // A failed ASSERT leaves only this helper, and the calling test carries on.
        ASSERT_GT(n, 0);
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Ends at the close of the connection, but also at an error or the receive timeout, so a short
// result alone does not tell which it was.
std::string read_all(int fd) {
    std::string out;
    char buf[65536];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    return out;
}

// Sends one raw request and returns everything the server wrote until it closed.
std::string talk(int port, std::string_view request) {
    const int fd = connect_to(port);
    EXPECT_GE(fd, 0);
    if (fd < 0) return {};
    send_text(fd, request);
    std::string out = read_all(fd);
    ::close(fd);
    return out;
}

// The heads are compared as exact text, so the order and spelling of the header lines are part of
// what is tested.
std::string head_200(std::uint64_t size) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(size) +
           "\r\nAccept-Ranges: bytes\r\nConnection: close\r\n\r\n";
}
// j is the first byte sent and must be below size. For j = 3 and size = 10 the length is 7 and the
// range reads "bytes 3-9/10".
std::string head_206(std::uint64_t j, std::uint64_t size) {
    return "HTTP/1.1 206 Partial Content\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
           std::to_string(size - j) + "\r\nContent-Range: bytes " + std::to_string(j) + "-" + std::to_string(size - 1) +
           "/" + std::to_string(size) + "\r\nAccept-Ranges: bytes\r\nConnection: close\r\n\r\n";
}
std::string head_416(std::uint64_t size) {
    return "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + std::to_string(size) +
           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}
// The complete reply, without a body. A wrong token, an unknown route and a missing file all get
// the same text, so the answer does not tell them apart.
const std::string NOT_FOUND = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
const std::string TEN = "0123456789";

// A served folder "client" beside a file that must never be reachable.
struct Served {
    // The order of the members matters: client is built from dir, and since members are destroyed
    // in reverse, the server goes before the clock and the folder it uses.
    TempFolder dir;
    fs::path client = dir.path / "client";
    FakeClock clock;
    PhoneServer server;
    int port = 0;
    std::string token;

    Served() {
        // Lies beside the client folder, so a reply containing "outside" would mean that a path
        // had climbed out.
        write_file(dir.path / "secret", "outside");
        write_file(client / "ten", TEN);
        write_file(client / "empty", "");
        write_file(client / "maps" / "map0.mul", "map-zero");
        write_file(client / "\xC4\x9F\xC3\xBC.mul", "turkish");
        write_file(client / "big", std::string(1 << 20, 'b') + "tail");
    }
    void add_sparse(const std::string& name, std::uintmax_t size) const {
        std::ofstream(client / name, std::ios::binary).close();
        // Growing an empty file this way adds zero bytes without writing them, so a large file is
        // ready at once.
        fs::resize_file(client / name, size);
    }
    void start(std::chrono::milliseconds send_stall_limit = PHONE_SEND_STALL_LIMIT,
               std::chrono::milliseconds recv_timeout = PHONE_RECV_TIMEOUT) {
        // Listens on loopback, so the tests need no network. The two limits default to the real
        // ones and are shortened only where a test waits for them to run out.
        auto s = PhoneServer::start_at(platform::open_root(client).value(), platform::IPV4_LOOPBACK,
                                       {platform::IPV4_LOOPBACK, clock.fn(), send_stall_limit, recv_timeout});
        ASSERT_TRUE(s.has_value()) << s.error().chain();
        server = std::move(*s);
        const std::string prefix = "http://127.0.0.1:";
        ASSERT_TRUE(server.url.starts_with(prefix));
        const auto slash = server.url.find('/', prefix.size());
        port = std::stoi(server.url.substr(prefix.size(), slash - prefix.size()));
        token = server.url.substr(slash + 1, server.url.size() - slash - 2);
    }
    // Each header passed in brings its own line ending. The \r\n added last is the empty line that
    // closes the head.
    std::string get(const std::string& route, const std::string& headers = "") const {
        return talk(port, "GET /" + token + "/" + route + " HTTP/1.1\r\nHost: phone\r\n" + headers + "\r\n");
    }
};

std::size_t curl_sink(char*, std::size_t size, std::size_t n, void* total) {
    *static_cast<std::size_t*>(total) += size * n;
    // libcurl takes any other number as a failed write and breaks off the download.
    return size * n;
}

// Downloads with libcurl, as a real HTTP client parses the replies.
long curl_get(const std::string& url, std::size_t& received, const char* range = nullptr) {
    // A static local is initialised once even when two threads arrive together, as they do in the
    // counter test with its two downloads.
    static const bool once = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    EXPECT_TRUE(once);
    CURL* c = curl_easy_init();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, curl_sink);
    // The sink adds to received and does not reset it, so the caller has to start from zero.
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 20L);
    if (range) curl_easy_setopt(c, CURLOPT_RANGE, range);
    long code = 0;
    EXPECT_EQ(curl_easy_perform(c), CURLE_OK) << url;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
    curl_easy_cleanup(c);
    return code;
}

}  // namespace

TEST(PhoneServer, AnnouncesAFreshTokenedAddress) {
    Served a, b;
    a.start();
    b.start();
    for (const Served* s : {&a, &b}) {
        EXPECT_EQ(s->token.size(), 32u);
        EXPECT_EQ(s->token.find_first_not_of("0123456789abcdef"), std::string::npos) << s->token;
        EXPECT_TRUE(s->server.url.ends_with("/" + s->token + "/"));
        EXPECT_TRUE(s->server.svg.starts_with("<?xml"));
        EXPECT_EQ(s->server.files, 5u);
        // The sizes of ten, map0.mul, the Turkish name and big, 1048605 bytes together. The fifth
        // file is empty, and secret is not counted because it lies outside.
        EXPECT_EQ(s->server.total, 10u + 8u + 7u + (1u << 20) + 4u);
    }
    EXPECT_NE(a.token, b.token);
    // Both servers are running at this moment, so they cannot share a port.
    EXPECT_NE(a.port, b.port);
}

TEST(PhoneServer, ServesTheListAndEveryListedFile) {
    Served s;
    s.start();
    const std::string list = s.get("list");
    const std::string json_head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: ";
    ASSERT_TRUE(list.starts_with(json_head)) << list;
    // The empty line ends the head, and its 4 characters are skipped to reach the body.
    const std::string body = list.substr(list.find("\r\n\r\n") + 4);
    EXPECT_EQ(list.substr(0, list.find("\r\n\r\n") + 4),
              json_head + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(body.starts_with("{\"version\":1,\"total\":1048605,\"files\":[")) << body;
    EXPECT_NE(body.find("{\"path\":\"maps/map0.mul\",\"size\":8}"), std::string::npos) << body;
    EXPECT_NE(body.find("{\"path\":\"\xC4\x9F\xC3\xBC.mul\",\"size\":7}"), std::string::npos) << body;

    EXPECT_EQ(s.get("f/maps/map0.mul"), head_200(8) + "map-zero");
    // %2F is decoded before the file is looked up, so it works like a written slash.
    EXPECT_EQ(s.get("f/maps%2Fmap0.mul"), head_200(8) + "map-zero");
    // Hex digits are accepted in either case, even mixed within one path.
    EXPECT_EQ(s.get("f/%C4%9f%C3%BC.mul"), head_200(7) + "turkish");
    EXPECT_EQ(s.get("f/big"), head_200((1 << 20) + 4) + std::string(1 << 20, 'b') + "tail");

    std::size_t got = 0;
    // From byte 4 of ten, bytes 4 to 9 remain, which makes 6.
    EXPECT_EQ(curl_get(s.server.url + "f/ten", got, "4-"), 206);
    EXPECT_EQ(got, 6u);
    got = 0;
    EXPECT_EQ(curl_get(s.server.url + "list", got), 200);
    EXPECT_EQ(got, body.size());
}

TEST(PhoneServer, RangeHeaderTable) {
    Served s;
    s.start();
    // A start at or past the end gives 416. 18446744073709551615 is the largest 64-bit number and
    // still counts as one, while one more overflows and the header is ignored, which gives the
    // whole file with 200. Of several Range lines the last decides, even when its value is
    // unusable. The header name ignores letter case but "bytes=" does not. An empty file has no
    // byte to start from and answers 200 to any of these ranges.
    struct Case {
        std::string file, headers, reply;
    } cases[] = {
        {"ten", "", head_200(10) + TEN},
        {"ten", "Range: bytes=0-\r\n", head_206(0, 10) + TEN},
        {"ten", "Range: bytes=3-\r\n", head_206(3, 10) + "3456789"},
        {"ten", "Range: bytes=9-\r\n", head_206(9, 10) + "9"},
        {"ten", "Range: bytes=10-\r\n", head_416(10)},
        {"ten", "Range: bytes=18446744073709551615-\r\n", head_416(10)},
        {"ten", "Range: bytes=007-\r\n", head_206(7, 10) + "789"},
        {"ten", "rAnGe :  bytes=5-  \r\n", head_206(5, 10) + "56789"},
        {"ten", "Range:bytes=5-\n", head_206(5, 10) + "56789"},
        {"ten", "Range: bytes=5-\r\nRange: bogus\r\n", head_200(10) + TEN},
        {"ten", "Range: bogus\r\nRange: bytes=5-\r\n", head_206(5, 10) + "56789"},
        {"ten", "X-Range: bytes=5-\r\nNo colon line\r\n", head_200(10) + TEN},
        // Unicode white space (no-break space, ideographic space) is trimmed too.
        {"ten",
         "Range:\xC2\xA0"
         "bytes=5-\xE3\x80\x80\r\n",
         head_206(5, 10) + "56789"},
        // Every value that is not "bytes=" J "-" is ignored.
        {"ten", "Range: bytes=18446744073709551616-\r\n", head_200(10) + TEN},
        {"ten", "Range: bytes=2-5\r\n", head_200(10) + TEN},
        {"ten", "Range: bytes=-5\r\n", head_200(10) + TEN},
        {"ten", "Range: bytes= 5-\r\n", head_200(10) + TEN},
        {"ten", "Range: bytes=5\r\n", head_200(10) + TEN},
        {"ten", "Range: bytes=-\r\n", head_200(10) + TEN},
        {"ten", "Range: bytes=+5-\r\n", head_200(10) + TEN},
        {"ten", "Range: BYTES=5-\r\n", head_200(10) + TEN},
        {"ten", "Range: bytes=0-,5-\r\n", head_200(10) + TEN},
        {"empty", "", head_200(0)},
        {"empty", "Range: bytes=0-\r\n", head_200(0)},
        {"empty", "Range: bytes=5-\r\n", head_200(0)},
    };
    for (const auto& c : cases) EXPECT_EQ(s.get("f/" + c.file, c.headers), c.reply) << c.headers;
}

TEST(PhoneServer, UnicodeWhiteSpaceSeparatesTheRequestLine) {
    Served s;
    s.start();
    EXPECT_EQ(talk(s.port, "GET\xC2\xA0/" + s.token + "/f/ten\xE3\x80\x80HTTP/1.1\r\n\r\n"), head_200(10) + TEN);
    // A byte that is not UTF-8 closes the connection unanswered.
    EXPECT_EQ(talk(s.port, "GET\xA0/" + s.token + "/f/ten HTTP/1.1\r\n\r\n"), "");
}

TEST(PhoneServer, RequestHeadIsCutAtTheLimit) {
    Served s;
    s.start();
    const std::string line = "GET /" + s.token + "/f/ten HTTP/1.1\r\n";
    // Exactly 16384 bytes, the last Range line cut where the limit falls.
    for (const auto& [tail, reply] : {std::pair{std::string("Range: bytes=2-"), head_206(2, 10) + "23456789"},
                                      std::pair{std::string("Range: bytes=2"), head_200(10) + TEN}}) {
        // Whatever request line, tail and the frame of the X line leave free is filled up, so that
        // the whole request is exactly as long as the limit.
        const std::size_t fill = PHONE_HEAD_LIMIT - line.size() - tail.size() - std::string("X: \r\n").size();
        // There is no closing empty line, so the server has to answer on reaching the limit and
        // not wait for more. The cut-off last line still counts as a header: "bytes=2-" is a
        // complete range, while "bytes=2" lacks its hyphen and is ignored.
        const std::string request = line + "X: " + std::string(fill, 'a') + "\r\n" + tail;
        ASSERT_EQ(request.size(), PHONE_HEAD_LIMIT);
        EXPECT_EQ(talk(s.port, request), reply) << tail;
    }
}

TEST(PhoneServer, NotFoundTableAndWhatCountsAsContact) {
    Served s;
    s.start();
    std::string upper = s.token;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string other = s.token;
    // Changes one digit whatever the token starts with, so the two tokens always differ in exactly
    // one place.
    other[0] = other[0] == '0' ? '1' : '0';
    const std::string& t = s.token;
    // Without the right token, or not a GET: 404 and no contact.
    for (const std::string& req : std::vector<std::string>{
             "GET /" + other + "/list HTTP/1.1\r\n\r\n",
             "GET /" + upper + "/list HTTP/1.1\r\n\r\n",
             "GET /" + t + " HTTP/1.1\r\n\r\n",
             "GET /" + t + "list HTTP/1.1\r\n\r\n",
             "GET " + t + "/list HTTP/1.1\r\n\r\n",
             "GET /%" + t.substr(1) + "/list HTTP/1.1\r\n\r\n",
             "HEAD /" + t + "/list HTTP/1.1\r\n\r\n",
             "POST /" + t + "/done HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
             "get /" + t + "/list HTTP/1.1\r\n\r\n",
             "GET\r\n\r\n",
             "\r\n\r\n",
         }) {
        EXPECT_EQ(talk(s.port, req), NOT_FOUND) << req;
    }
    // idle has no value until a first contact. Requests without the token must leave it that way,
    // since a contact also puts off the idle stop.
    EXPECT_FALSE(s.server.status().idle.has_value());
    EXPECT_FALSE(s.server.shared->seen.load());
    // The POST to done carried the right token, but only a GET may mark the transfer as finished.
    EXPECT_FALSE(s.server.status().done);

    // With the token, a route that serves nothing still counts as contact.
    s.clock.set(40);
    // A file path has to be spelled exactly as listed: other letter case, a doubled slash, "." or
    // a closing slash find nothing, and maps is a folder. Broken percent escapes and decoded bytes
    // that are not UTF-8 get the same 404, and so do paths that climb with "..", written plainly
    // or encoded.
    for (const std::string route : {"",
                                    "list/",
                                    "list?x=1",
                                    "LIST",
                                    "done/",
                                    "f/",
                                    "f/%4",
                                    "f/%",
                                    "f/%zz",
                                    "f/%FF.mul",
                                    "f/%C4",
                                    "f/../secret",
                                    "f/..%2Fsecret",
                                    "f/%2e%2e/secret",
                                    "f/client/../secret",
                                    "f/TEN",
                                    "f/ten/",
                                    "f//ten",
                                    "f/./ten",
                                    "f/missing",
                                    "f/maps",
                                    "x/ten"}) {
        // The clock moves one second ahead of each request, so an idle time of 0 can only come
        // from this request and not from an earlier one.
        s.clock.set(s.clock.secs->load() + 1);
        EXPECT_EQ(s.get(route), NOT_FOUND) << route;
        ASSERT_TRUE(s.server.status().idle.has_value()) << route;
        EXPECT_EQ(*s.server.status().idle, 0u) << route;
        EXPECT_EQ(s.server.shared->last_seen.load(), static_cast<std::uint64_t>(s.clock.secs->load()));
    }
    s.clock.set(s.clock.secs->load() + 7);
    EXPECT_EQ(*s.server.status().idle, 7u);
}

TEST(PhoneServer, FilesChangedAfterTheListing) {
    Served s;
    s.start();
    fs::remove(s.client / "maps" / "map0.mul");
    EXPECT_EQ(s.get("f/maps/map0.mul"), NOT_FOUND);
    write_file(s.client / "ten", "0123456789abc");
    // The size comes from the file as it is now: 13 bytes, where the listing had 10.
    EXPECT_EQ(s.get("f/ten"), head_200(13) + "0123456789abc");
    write_file(s.client / "ten", "01");
    // The file has shrunk to 2 bytes, so a resume at byte 5 now lies past its end.
    EXPECT_EQ(s.get("f/ten", "Range: bytes=5-\r\n"), head_416(2));
    // A FIFO in place of a listed file must not hold the connection thread.
    fs::remove(s.client / "empty");
    ASSERT_EQ(::mkfifo((s.client / "empty").c_str(), 0600), 0);
    EXPECT_EQ(s.get("f/empty"), NOT_FOUND);
}

TEST(PhoneServer, CountersFollowTheTransfer) {
    Served s;
    s.start();
    auto st = s.server.status();
    EXPECT_EQ(st.sent, 0u);
    EXPECT_EQ(st.total, s.server.total);
    EXPECT_TRUE(st.running);
    EXPECT_FALSE(st.done);
    EXPECT_FALSE(st.idle.has_value());
    EXPECT_EQ(phone_status_json(st), "{\"sent\":0,\"total\":" + std::to_string(s.server.total) +
                                         ",\"running\":true,\"done\":false,\"idle\":null}");

    const std::size_t big = (1 << 20) + 4;
    std::size_t got1 = 0, got2 = 0;
    // Two downloads of the same file at once: their threads add to one counter, and no block may
    // get lost between them.
    std::thread t1([&] { EXPECT_EQ(curl_get(s.server.url + "f/big", got1), 200); });
    std::thread t2([&] { EXPECT_EQ(curl_get(s.server.url + "f/big", got2), 200); });
    t1.join();
    t2.join();
    EXPECT_EQ(got1, big);
    EXPECT_EQ(got2, big);
    // The server counts a block once it is written, so curl may hold the
    // last bytes a moment before the count has them.
    EXPECT_TRUE(wait_until([&] { return s.server.status().sent >= 2 * big; }));
    // Exactly twice the file size, so the bytes of the heads are not counted.
    EXPECT_EQ(s.server.status().sent, 2 * big);
    EXPECT_EQ(s.get("f/ten", "Range: bytes=6-\r\n"), head_206(6, 10) + "6789");
    // A resumed download adds only what was sent, here 10 - 6 = 4 bytes.
    EXPECT_EQ(s.server.status().sent, 2 * big + 4);

    EXPECT_EQ(s.get("done"), "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(s.server.status().done);
    // The last contact was at second 0, so the status must now report 3 seconds of idle time.
    s.clock.set(3);
    st = s.server.status();
    EXPECT_EQ(phone_status_json(st), "{\"sent\":" + std::to_string(2 * big + 4) +
                                         ",\"total\":" + std::to_string(s.server.total) +
                                         ",\"running\":true,\"done\":true,\"idle\":3}");

    // Fetching the list begins a new transfer: sent returns to 0 and done is cleared. It is also a
    // contact, so idle drops from 3 to 0.
    ASSERT_FALSE(s.get("list").empty());
    st = s.server.status();
    EXPECT_EQ(st.sent, 0u);
    EXPECT_FALSE(st.done);
    EXPECT_EQ(st.idle, 0u);
}

TEST(PhoneServer, StopEndsTransfersAndRefusesNewConnections) {
    Served s;
    s.add_sparse("huge", 64u << 20);  // more than the socket buffers take
    s.start();
    const int fd = connect_to(s.port);
    ASSERT_GE(fd, 0);
    send_text(fd, "GET /" + s.token + "/f/huge HTTP/1.1\r\n\r\n");
    char first[4096];
    // Receiving something first proves that the transfer was under way before the stop.
    ASSERT_GT(::recv(fd, first, sizeof first, 0), 0);
    s.server.stop();
    EXPECT_FALSE(s.server.status().running);
    std::this_thread::sleep_for(200ms);
    const std::string rest = read_all(fd);
    ::close(fd);
    // What was still in the buffers may arrive, but the full 64 MiB would mean that the transfer
    // ran on to its end.
    EXPECT_LT(rest.size(), std::size_t{64} << 20);
    EXPECT_TRUE(wait_until([&] { return connect_to(s.port) < 0 && errno == ECONNREFUSED; }));
}

// How many sockets this process has open.
int socket_count() {
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        // A descriptor may be closed between listing and reading it. With an error code the call
        // then gives an empty path and does not throw.
        std::error_code ec;
        if (fs::read_symlink(e.path(), ec).string().starts_with("socket:")) ++n;
    }
    return n;
}

// A connection that the server has accepted (its end is open in this
// process), with nothing sent yet; -1 when it could not be made.
int accepted_connection(const Served& s) {
    const int before = socket_count();
    const int fd = connect_to(s.port);
    if (fd < 0) return -1;
    // Both ends live in this process, so one accepted connection adds two sockets: 3 before means
    // 5 after. Nothing else may open or close sockets in the meantime, or the count misleads.
    if (!wait_until([&] { return socket_count() >= before + 2; })) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// How many descriptors of this process have `file` open.
int open_count(const fs::path& file) {
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        // The link under /proc gives the resolved path, so callers pass file through fs::canonical
        // first.
        if (fs::read_symlink(e.path(), ec) == file) ++n;
    }
    return n;
}

// A phone that asks for a file and then reads nothing at all.
int stalled_reader(const Served& s, const std::string& name) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A small receive buffer, set before connecting so that it applies from the start, fills
    // quickly and leaves the server's sends waiting.
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(s.port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    send_text(fd, "GET /" + s.token + "/f/" + name + " HTTP/1.1\r\n\r\n");
    return fd;
}

// The peer's side of a connection has ended: everything left reads, then EOF.
bool closed_by_server(int fd) {
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buf[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n == 0) return true;
        // A reset also means the connection has ended, which happens when a side closes with data
        // still unread. The 5 second timeout ends up here too but counts as not closed.
        if (n < 0) return errno == ECONNRESET;
    }
}

TEST(PhoneServer, StopClosesEveryConnectionAlsoOfPhonesThatStoppedReading) {
    Served s;
    s.add_sparse("huge", 64u << 20);  // more than the socket buffers take
    s.start();
    const fs::path huge = fs::canonical(s.client / "huge");
    std::vector<int> phones;
    for (int i = 0; i < 5; ++i) phones.push_back(stalled_reader(s, "huge"));
    // Every one has its file open and its sends waiting on the phone.
    ASSERT_TRUE(wait_until([&] { return open_count(huge) == 5; }));
    // All five are still open after a pause, so the sends are really stuck and the files are not
    // just about to be closed.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(open_count(huge), 5);

    const auto stopped = std::chrono::steady_clock::now();
    s.server.stop();
    // Far below the normal limit for a stalled send, so it must be the stop that ends these
    // connections.
    EXPECT_TRUE(wait_until([&] { return open_count(huge) == 0; }, 1500ms)) << open_count(huge) << " still open";
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 1500ms);
    for (int fd : phones) {
        EXPECT_TRUE(closed_by_server(fd));
        ::close(fd);
    }
    // A connection still waiting for its request is answered once it comes
    // (a file without its body), and closed as soon as it is.
    Served t;
    t.start();
    // Accepted but silent: the server is already waiting for a request on this connection when the
    // stop comes.
    const int idle = accepted_connection(t);
    ASSERT_GE(idle, 0);
    t.server.stop();
    send_text(idle, "GET /" + t.token + "/f/ten HTTP/1.1\r\n\r\n");
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(read_all(idle), head_200(TEN.size()));
    // The connection closes right after the answer and does not wait for the receive timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1500ms);
    ::close(idle);
}

// A phone whose request is still on its way when the server stops gets its
// answer, as it would have before the stop, except that a file comes
// without its body; a phone that never sends one is closed after the
// receive timeout, without a response.
TEST(PhoneServer, ARequestOnItsWayAtTheStopIsStillAnswered) {
    Served s;
    s.start();
    // Taken before the stop as the expected text, because the list must still come complete, body
    // included, afterwards.
    const std::string list = s.get("list");
    ASSERT_TRUE(list.starts_with("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n")) << list;
    struct Case {
        // answer is the entire reply. For a file that is the head alone, and its Content-Length
        // still states the size as if the body followed, 7 for ten from byte 3.
        std::string route, headers, answer;
    };
    const Case cases[] = {
        {"list", "", list},
        {"done", "", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
        {"f/ten", "", head_200(TEN.size())},
        {"f/big", "", head_200((1u << 20) + 4)},
        {"f/ten", "Range: bytes=3-\r\n", head_206(3, TEN.size())},
        {"f/ten", "Range: bytes=10-\r\n", head_416(TEN.size())},
        {"f/nothing", "", NOT_FOUND},
    };
    std::vector<std::pair<int, std::string>> phones;  // connection, the rest of its request
    for (const Case& k : cases) {
        const int fd = accepted_connection(s);
        ASSERT_GE(fd, 0);
        const std::string request =
            "GET /" + s.token + "/" + k.route + " HTTP/1.1\r\nHost: phone\r\n" + k.headers + "\r\n";
        // Half of the request before the stop, the rest after it.
        send_text(fd, request.substr(0, request.size() / 2));
        phones.emplace_back(fd, request.substr(request.size() / 2));
    }
    s.server.stop();
    // New connections are refused while the ones already accepted are still waiting for their
    // answers.
    EXPECT_TRUE(wait_until([&] { return connect_to(s.port) < 0 && errno == ECONNREFUSED; }));
    for (std::size_t i = 0; i < phones.size(); ++i) {
        SCOPED_TRACE(cases[i].route + " " + cases[i].headers);
        send_text(phones[i].first, phones[i].second);
        EXPECT_EQ(read_all(phones[i].first), cases[i].answer);
        ::close(phones[i].first);
    }

    Served t;
    t.start(PHONE_SEND_STALL_LIMIT, 1000ms);  // the real timeout is 30 s
    const int silent = accepted_connection(t);
    ASSERT_GE(silent, 0);
    t.server.stop();
    const auto t0 = std::chrono::steady_clock::now();
    char byte = 0;
    EXPECT_EQ(::recv(silent, &byte, 1, 0), 0);  // closed, with nothing sent
    // Slightly under the 1000 ms limit, because the server began to wait when it accepted the
    // connection, before t0 was taken.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 900ms);
    ::close(silent);
}

TEST(PhoneServer, APhoneThatTakesNothingForTheLimitIsDropped) {
    Served s;
    s.add_sparse("huge", 64u << 20);
    s.start(1000ms);  // the real limit is a minute
    const fs::path huge = fs::canonical(s.client / "huge");
    const int phone = stalled_reader(s, "huge");
    ASSERT_TRUE(wait_until([&] { return open_count(huge) == 1; }));
    // Nobody stops the server here, so the file can only close because the send limit of 1000 ms
    // ran out.
    EXPECT_TRUE(wait_until([&] { return open_count(huge) == 0; }, 5000ms));
    EXPECT_TRUE(s.server.status().running);  // the server itself goes on
    EXPECT_TRUE(closed_by_server(phone));
    ::close(phone);
    // A slow phone that keeps reading is not dropped, however long the system
    // takes to report room for more; once it stops reading, it is.
    const int slow = stalled_reader(s, "huge");
    ASSERT_TRUE(wait_until([&] { return open_count(huge) == 1; }));
    char buf[4096];
    const auto until = std::chrono::steady_clock::now() + 3000ms;
    while (std::chrono::steady_clock::now() < until) {
        // At most 4096 bytes every 100 ms, about 120 KB over the 3 seconds, which is three times
        // the limit. MSG_DONTWAIT makes a read with nothing waiting fail at once, so each pass has
        // to find data.
        ASSERT_GT(::recv(slow, buf, sizeof buf, MSG_DONTWAIT), 0);
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(open_count(huge), 1);
    // The reading has ended, so from here the same connection counts as stalled.
    EXPECT_TRUE(wait_until([&] { return open_count(huge) == 0; }, 5000ms));
    ::close(slow);
}

TEST(PhoneServer, NothingOutsideTheFolderIsServedThroughALink) {
    Served s;
    write_file(s.client / "tolink.mul", "inside");
    write_file(s.dir.path / "outside" / "map0.mul", "outside map");
    write_file(s.dir.path / "outside" / "tolink.mul", "outside file");
    s.start();
    // Both are served first, so the 404 replies further down come from the links and not from a
    // wrong path.
    ASSERT_EQ(s.get("f/tolink.mul"), head_200(6) + "inside");
    ASSERT_EQ(s.get("f/maps/map0.mul"), head_200(8) + "map-zero");

    // After the listing: a listed file and a listed folder become links out.
    fs::remove(s.client / "tolink.mul");
    fs::create_symlink(s.dir.path / "secret", s.client / "tolink.mul");
    fs::rename(s.client / "maps", s.dir.path / "maps-away");
    // outside has a map0.mul of its own, so a server that followed the link would find a file and
    // answer 200.
    fs::create_directory_symlink(s.dir.path / "outside", s.client / "maps");
    EXPECT_EQ(s.get("f/tolink.mul"), NOT_FOUND);
    EXPECT_EQ(s.get("f/maps/map0.mul"), NOT_FOUND);
    // A relative link and a link back inside the folder are refused the same way.
    fs::remove(s.client / "tolink.mul");
    // ten is itself a served file inside the folder, so this refusal concerns the link and not
    // where it leads.
    fs::create_symlink("ten", s.client / "tolink.mul");
    EXPECT_EQ(s.get("f/tolink.mul"), NOT_FOUND);
    // What is still a plain file in a plain folder is served as before.
    EXPECT_EQ(s.get("f/ten"), head_200(10) + TEN);
}

TEST(PhoneServer, DestroyingTheHandleStopsTheServer) {
    Served s;
    s.start();
    // A weak reference lets the test watch the shared state without keeping it alive.
    std::weak_ptr<PhoneShared> weak = s.server.shared;
    const int port = s.port;
    // Assigning an empty server gives up the old one, as its destruction would.
    s.server = PhoneServer();
    // The state expires only when the last server thread has let go of it, so this also shows that
    // no thread lingers.
    EXPECT_TRUE(wait_until([&] { return weak.expired(); }));
    EXPECT_LT(connect_to(port), 0);
}

TEST(PhoneServer, StopsItselfAfterTheIdleLimit) {
    Served s;
    s.start();
    // Exactly 1800 seconds without contact is not yet over the limit. The pause gives the server
    // time to notice the moved clock.
    s.clock.set(1800);
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(s.server.status().running);
    ASSERT_FALSE(s.get("list").empty());  // contact at 1800 s
    // 3599 on the clock but only 1799 since the request above, so the limit counts from the last
    // contact and not from the start.
    s.clock.set(1800 + 1799);
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(s.server.status().running);
    s.clock.set(1800 + 1803);
    EXPECT_TRUE(wait_until([&] { return !s.server.status().running; }));
    EXPECT_TRUE(wait_until([&] { return connect_to(s.port) < 0 && errno == ECONNREFUSED; }));
}

TEST(PhoneServer, APhoneThatHangsUpCannotKillTheLauncher) {
    // Restores the default action, under which a single SIGPIPE ends the process, so an
    // unprotected write in the server would take the test program down with it.
    std::signal(SIGPIPE, SIG_DFL);
    Served s;
    s.add_sparse("huge", 64u << 20);  // more than the socket buffers take
    s.start();
    for (int i = 0; i < 5; ++i) {
        const int fd = connect_to(s.port);
        ASSERT_GE(fd, 0);
        send_text(fd, "GET /" + s.token + "/f/huge HTTP/1.1\r\n\r\n");
        char first[16];
        // Waits until the reply has begun, so the hang-up hits the server in the middle of
        // sending.
        ASSERT_GT(::recv(fd, first, sizeof first, 0), 0);
        // Half-close first, so the reset that follows turns the server's next write into EPIPE.
        ::shutdown(fd, SHUT_WR);
        std::this_thread::sleep_for(50ms);
        ::close(fd);
    }
    // A connection that sends nothing and closes gets its answer into the void.
    ::close(connect_to(s.port));
    std::this_thread::sleep_for(300ms);
    // The server still answers after all the broken connections.
    EXPECT_EQ(s.get("f/ten"), head_200(10) + TEN);
}

TEST(PhoneServer, StartWithoutANetworkFailsBeforeTheWalk) {
    TempFolder dir;
    // A folder the walk cannot enter, so that a start with a network fails too.
    fs::create_directories(dir.path / "locked");
    fs::permissions(dir.path / "locked", fs::perms::none);
    fs::permissions(dir.path, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const auto start = [&]() -> std::string {
        auto r = PhoneServer::start(platform::open_root(dir.path).value());
        return r ? std::string("started") : r.error().message;
    };
    // The outcome depends on the machine. With a LAN address the start gets as far as the walk and
    // fails at locked. Without one, no_wifi must come first although the walk would fail too.
    const std::string want = lan_ipv4() ? "IO error for operation on " : "no_wifi";
    if (::geteuid() != 0) {
        EXPECT_TRUE(start().starts_with(want)) << start();
        return;
    }
    // Root enters every folder: start as an unprivileged user in a child.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // As root the group has to change before the user, since setgid is refused afterwards.
        // Code 3 stands for a failed change, 1 for an unexpected message.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        ::_exit(start().starts_with(want) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << want;
}

TEST(PhoneServer, LanAddressIsNeverZeroOrLoopback) {
    // A machine without a network yields no address, and then only the fixed addresses below are
    // checked.
    if (auto a = lan_ipv4()) {
        EXPECT_TRUE(usable_lan_address(*a)) << a->to_string();
    }
    EXPECT_FALSE(usable_lan_address(platform::IPV4_ANY));
    EXPECT_FALSE(usable_lan_address(platform::IPV4_LOOPBACK));
    // The whole 127 range is loopback, not just 127.0.0.1.
    EXPECT_FALSE(usable_lan_address({{127, 9, 8, 7}}));
    EXPECT_TRUE(usable_lan_address({{192, 168, 1, 20}}));
}

TEST(PhoneServer, PercentDecodeTable) {
    struct Case {
        std::string in;
        // No value means the text is refused: a percent sign without two hex digits after it, or
        // decoded bytes that are not UTF-8, such as C4 without its second byte. %00 is accepted
        // and gives one zero byte, and a plus sign stays a plus sign.
        std::optional<std::string> out;
    } cases[] = {
        {"", ""},
        {"maps/map0.mul", "maps/map0.mul"},
        {"maps%2Fmap0.mul", "maps/map0.mul"},
        {"a+b%20c", "a+b c"},
        {"%c4%9F", "\xC4\x9F"},
        {"%25", "%"},
        {"%", std::nullopt},
        {"%4", std::nullopt},
        {"ab%4", std::nullopt},
        {"%zz", std::nullopt},
        {"%4g", std::nullopt},
        {"%FF", std::nullopt},
        {"%C4", std::nullopt},
        {"%00", std::string(1, '\0')},
    };
    for (const auto& c : cases) EXPECT_EQ(percent_decode(c.in), c.out) << c.in;
}
