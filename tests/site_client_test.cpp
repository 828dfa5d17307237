// The site client against a scripted local site: addresses, replies, the
// deadline, the body cap, and which failures print which line.
#include <atomic>
#include <fmt/format.h>
#include <chrono>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "base/version.hpp"
#include "site/site_client.hpp"
#include "support/fixture_process.hpp"

namespace {

using namespace tarvex;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using json = nlohmann::json;

json item(int n) { return {{"date", fmt::format("2026-01-0{}", n)}, {"title", fmt::format("t{}", n)}}; }

std::string six_items() {
    json items = json::array();
    for (int n = 1; n <= 6; ++n) items.push_back(item(n));
    return json{{"items", items}}.dump();
}

json routes() {
    const std::string six = six_items();
    const std::size_t fits = SITE_BODY_LIMIT - six.size();
    json out = {
        {"/six/api/news", {{"body", six}}},
        {"/echo/api/news", {{"echo", true}}},
        {"/empty/api/news", {{"body", "{}"}}},
        {"/bad-json/api/news", {{"body", "{\"items\": [\n  {\"date\": \"d\" \"title\": \"t\"}]}"}}},
        {"/trailing/api/news", {{"body", "{\"items\": []} {}"}}},
        {"/no-title/api/news", {{"body", R"({"items":[{"date":"d","title":"t"},{"date":"d"}]})"}}},
        {"/error/api/news", {{"status", 500}, {"body", six}}},
        {"/odd/api/news", {{"status", 599}}},
        {"/moved/api/news", {{"status", 302}, {"headers", {"Location: /six/api/news"}}}},
        {"/loop/api/news", {{"status", 302}, {"headers", {"Location: /loop/api/news"}}}},
        {"/see-other/api/news", {{"status", 303}, {"headers", {"Location: /six/api/news"}}}},
        {"/permanent/api/news", {{"status", 308}, {"headers", {"Location: /six/api/news"}}}},
        {"/late-move/api/news", {{"status", 302}, {"head_delay", 1.5}, {"headers", {"Location: /silent/api/news"}}}},
        {"/silent/api/news", {{"head_delay", 6}, {"body", "{}"}}},
        {"/slow-head/api/news", {{"head_delay", 4}, {"body", six}}},
        {"/slow-body/api/news", {{"body_delay", 4}, {"body", six}}},
        {"/fits/api/news", {{"pad", fits}, {"body", six}}},
        {"/oversize/api/news", {{"pad", fits + 1}, {"body", six}}},
        {"/huge/api/news", {{"pad", 4 * SITE_BODY_LIMIT}, {"body", "{}"}}},
        {"/st/api/status", {{"body", R"({"online": 12, "up": true})"}, {"query", "lang=tr"}}},
        {"/st-blank/api/status", {{"body", "[7]"}, {"query", "lang=t%20r"}}},
        {"/st-empty/api/status", {{"body", "{}"}}},
        {"/st-null/api/status", {{"body", "null"}}},
        {"/st-error/api/status", {{"status", 500}, {"body", "{}"}}},
        {"/st-bad/api/status", {{"body", R"({"online": -1})"}}},
        {"/st-slow/api/status", {{"head_delay", 4}, {"body", "{}"}}},
        {"/st-huge/api/status", {{"pad", 2 * SITE_BODY_LIMIT}, {"body", "{}"}}},
    };
    // A status of 3xx that is not a redirect ends the request, Location or not.
    for (int code : {300, 304, 305, 399})
        out[fmt::format("/not-moved-{}/api/news", code)] = {{"status", code}, {"headers", {"Location: /six/api/news"}}};
    out["/st-not-moved/api/status"] = {{"status", 304}, {"headers", {"Location: /st/api/status"}}};
    // /hop0 -> /hop1 -> ... -> /hop10 -> /six: from /hop1 ten redirects, from /hop0 eleven.
    for (int n = 0; n <= 10; ++n) {
        const std::string next = n == 10 ? "/six/api/news" : fmt::format("/hop{}/api/news", n + 1);
        out[fmt::format("/hop{}/api/news", n)] = {{"status", n % 2 ? 301 : 307}, {"headers", {"Location: " + next}}};
    }
    return out;
}

class SiteClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ =
            new tarvex::testing::FixtureProcess(tarvex::testing::start_fixture("site_server.py", {routes().dump()}));
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    static std::string site(const std::string& prefix) {
        return fmt::format("http://127.0.0.1:{}{}", server_->port, prefix);
    }

    // fetch_news with its standard error captured.
    static std::vector<Duyuru> news(const std::string& site, std::string* err, std::string_view dil = "tr") {
        ::testing::internal::CaptureStderr();
        auto items = fetch_news(site, dil, NEWS_LIMIT);
        *err = ::testing::internal::GetCapturedStderr();
        return items;
    }

    static inline tarvex::testing::FixtureProcess* server_ = nullptr;
};

std::vector<std::string> titles(const std::vector<Duyuru>& items) {
    std::vector<std::string> out;
    for (const auto& d : items) out.push_back(d.title);
    return out;
}

TEST_F(SiteClientTest, NewsRepliesThatDecode) {
    struct Case {
        std::string prefix;
        std::vector<std::string> titles;
    };
    const std::vector<Case> cases = {
        {"/six", {"t1", "t2", "t3", "t4"}},       {"/six///", {"t1", "t2", "t3", "t4"}},
        {"/moved", {"t1", "t2", "t3", "t4"}},     {"/see-other", {"t1", "t2", "t3", "t4"}},
        {"/permanent", {"t1", "t2", "t3", "t4"}}, {"/hop1", {"t1", "t2", "t3", "t4"}},
        {"/fits", {"t1", "t2", "t3", "t4"}},      {"/empty", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        std::string err;
        auto items = news(site(c.prefix), &err);
        EXPECT_EQ(titles(items), c.titles);
        EXPECT_EQ(err, "");
    }
    // The scheme as a browser reads it: any letter case, slashes optional.
    for (const std::string& address :
         {fmt::format("HTTP://127.0.0.1:{}/six", server_->port), fmt::format("http:127.0.0.1:{}/six", server_->port)}) {
        SCOPED_TRACE(address);
        std::string err;
        auto items = news(address, &err);
        EXPECT_EQ(titles(items), (std::vector<std::string>{"t1", "t2", "t3", "t4"}));
        EXPECT_EQ(err, "");
    }
}

TEST_F(SiteClientTest, FirstItemsKeepTheirFields) {
    std::string err;
    auto items = news(site("/six"), &err);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], (Duyuru{"2026-01-01", "t1", std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(items[3].date, "2026-01-04");
}

TEST_F(SiteClientTest, RequestAddressAndHeaders) {
    struct Case {
        std::string prefix, dil, target;
    };
    const std::vector<Case> cases = {
        {"/echo", "tr", "/echo/api/news?lang=tr&limit=4"},
        {"/echo//", "en", "/echo/api/news?lang=en&limit=4"},
        {"/echo", "t r", "/echo/api/news?lang=t%20r&limit=4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix + " " + c.dil);
        std::string err;
        auto items = news(site(c.prefix), &err, c.dil);
        ASSERT_EQ(items.size(), 1u) << err;
        EXPECT_EQ(items[0].date, c.target);
        EXPECT_EQ(items[0].title, "tarvex-launcher/" TARVEX_VERSION);
        EXPECT_EQ(items[0].summary, "*/*");
    }
}

TEST_F(SiteClientTest, NewsFailuresPrintOneLine) {
    const std::string base = site("");
    struct Case {
        std::string site;
        std::string line_start;
        std::string contains;
    };
    const std::vector<Case> cases = {
        {site("/missing"), "duyurular: 404 Not Found " + base + "/missing/api/news?lang=tr&limit=4\n", ""},
        {site("/missing/"), "duyurular: 404 Not Found " + base + "/missing/api/news?lang=tr&limit=4\n", ""},
        {site("/error"), "duyurular: 500 Internal Server Error " + base + "/error/api/news?lang=tr&limit=4\n", ""},
        {site("/odd"), "duyurular: 599 <unknown status code> " + base + "/odd/api/news?lang=tr&limit=4\n", ""},
        {site("/not-moved-300"),
         "duyurular: 300 Multiple Choices " + base + "/not-moved-300/api/news?lang=tr&limit=4\n", ""},
        {site("/not-moved-304"), "duyurular: 304 Not Modified " + base + "/not-moved-304/api/news?lang=tr&limit=4\n",
         ""},
        {site("/not-moved-305"), "duyurular: 305 Use Proxy " + base + "/not-moved-305/api/news?lang=tr&limit=4\n", ""},
        {site("/not-moved-399"),
         "duyurular: 399 <unknown status code> " + base + "/not-moved-399/api/news?lang=tr&limit=4\n", ""},
        {site("/bad-json"), "duyurular çözümlenemedi: ", " at line 2 column "},
        {site("/trailing"), "duyurular çözümlenemedi: ", "trailing characters at line 1 column "},
        {site("/no-title"), "duyurular çözümlenemedi: ", "missing field `title` at line 1 column "},
        {site("/oversize"), "duyurular okunamadı: ", ""},
        {site("/huge"), "duyurular okunamadı: ", ""},
        {site("/loop"), "duyurulara ulaşılamadı: ", ""},
        {site("/hop0"), "duyurulara ulaşılamadı: ", ""},
        {"", "duyurulara ulaşılamadı: ", ""},
        {"///", "duyurulara ulaşılamadı: ", ""},
        {fmt::format("ftp://127.0.0.1:{}", server_->port), "duyurulara ulaşılamadı: ", ""},
        {"http://", "duyurulara ulaşılamadı: ", ""},
        // The HTTP client alone would guess http for these and reach the site.
        {fmt::format("127.0.0.1:{}/six", server_->port), "duyurulara ulaşılamadı: ", ""},
        {fmt::format("localhost:{}/six", server_->port), "duyurulara ulaşılamadı: ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site);
        std::string err;
        auto items = news(c.site, &err);
        EXPECT_TRUE(items.empty());
        EXPECT_THAT(err, StartsWith(c.line_start));
        EXPECT_THAT(err, HasSubstr(c.contains));
        // Exactly one line.
        ASSERT_FALSE(err.empty());
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    }
}

TEST_F(SiteClientTest, LateHeadIsUnreachableWithinTheDeadline) {
    const auto start = std::chrono::steady_clock::now();
    std::string err;
    auto items = news(site("/slow-head"), &err);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(items.empty());
    EXPECT_THAT(err, StartsWith("duyurulara ulaşılamadı: "));
    // The whole deadline is waited for, not a shorter connect or read limit.
    EXPECT_GE(took, std::chrono::milliseconds(2900));
    EXPECT_LT(took, std::chrono::seconds(5));
}

TEST_F(SiteClientTest, TheDeadlineHoldsAcrossRedirects) {
    // A redirect after half the deadline to an address that never answers:
    // the second hop gets only what is left.
    const auto start = std::chrono::steady_clock::now();
    std::string err;
    auto items = news(site("/late-move"), &err);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(items.empty());
    EXPECT_THAT(err, StartsWith("duyurulara ulaşılamadı: "));
    EXPECT_GE(took, std::chrono::milliseconds(2900));
    EXPECT_LT(took, std::chrono::milliseconds(3300));
}

TEST_F(SiteClientTest, LateBodyIsUnreadable) {
    const auto start = std::chrono::steady_clock::now();
    std::string err;
    auto items = news(site("/slow-body"), &err);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(items.empty());
    EXPECT_THAT(err, StartsWith("duyurular okunamadı: "));
    EXPECT_GE(took, std::chrono::milliseconds(2900));
    EXPECT_LT(took, std::chrono::seconds(5));
}

TEST_F(SiteClientTest, StatusReplies) {
    struct Case {
        std::string prefix, dil;
        std::optional<Durum> want;
    };
    const std::vector<Case> cases = {
        {"/st", "tr", Durum{12, true}},
        {"/st//", "tr", Durum{12, true}},
        {"/st-blank", "t r", Durum{7, std::nullopt}},
        {"/st-empty", "tr", Durum{}},
        {"/st-null", "tr", std::nullopt},
        {"/st-error", "tr", std::nullopt},
        {"/st-bad", "tr", std::nullopt},
        {"/st-huge", "tr", std::nullopt},
        {"/st-missing", "tr", std::nullopt},
        {"/st-slow", "tr", std::nullopt},
        {"/st-not-moved", "tr", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        ::testing::internal::CaptureStderr();
        auto got = fetch_status(site(c.prefix), c.dil);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(got, c.want);
    }
    for (const std::string& address : {std::string(), fmt::format("127.0.0.1:{}/st", server_->port)}) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(fetch_status(address, "tr"), std::nullopt) << address;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
}

TEST_F(SiteClientTest, NewsAndStatusDoNotWaitForEachOther) {
    std::atomic<bool> news_done{false};
    std::atomic<bool> status_done_first{false};
    std::vector<Duyuru> items;
    std::optional<Durum> status;
    std::thread slow([&] {
        items = fetch_news(site("/slow-head"), "tr", NEWS_LIMIT);
        news_done = true;
    });
    std::thread quick([&] {
        status = fetch_status(site("/st"), "tr");
        status_done_first = !news_done;
    });
    quick.join();
    slow.join();
    EXPECT_EQ(status, (Durum{12, true}));
    EXPECT_TRUE(status_done_first);
    EXPECT_TRUE(items.empty());
}

}  // namespace
