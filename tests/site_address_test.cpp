// The site addresses as built and as sent.
#include <gtest/gtest.h>

#include "site/site_address.hpp"

namespace {

using namespace tarvex;

TEST(SiteAddressTest, BuiltAddresses) {
    EXPECT_EQ(news_address("https://tarvex.example", "tr", 4), "https://tarvex.example/api/news?lang=tr&limit=4");
    EXPECT_EQ(news_address("https://tarvex.example///", "en", 4), "https://tarvex.example/api/news?lang=en&limit=4");
    EXPECT_EQ(news_address("https://t.example/a/b/", "tr", 4), "https://t.example/a/b/api/news?lang=tr&limit=4");
    EXPECT_EQ(status_address("https://t.example/ ", "t r"), "https://t.example/ /api/status?lang=t r");
    EXPECT_EQ(status_address("///", "tr"), "/api/status?lang=tr");
    EXPECT_EQ(status_address("", ""), "/api/status?lang=");
}

TEST(SiteAddressTest, WireForm) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"https://t.example/api/news?lang=tr&limit=4", "https://t.example/api/news?lang=tr&limit=4"},
        {"https://t.example/api/news?lang=t r&limit=4", "https://t.example/api/news?lang=t%20r&limit=4"},
        {"https://t.example/a b/api?lang=\xC3\xA7", "https://t.example/a%20b/api?lang=%C3%A7"},
        {"https://t.example/p{x}\"?q=\"'<>`", "https://t.example/p%7Bx%7D%22?q=%22%27%3C%3E`"},
        {"https://t.example/x?q=%20+%zz#f g", "https://t.example/x?q=%20+%zz#f%20g"},
        {"  https://t.example/x\t?q\n=1 \x01", "https://t.example/x?q=1"},
        {"https://t.example\\a\\b?q=\\", "https://t.example/a/b?q=\\"},
        {"/api/news?lang=t r", "/api/news?lang=t r"},
        // Web schemes in their usual form.
        {"HTTPS:\\\\t.example\\a?q", "https://t.example/a?q"},
        {"http:t.example/x y", "http://t.example/x%20y"},
        {"Http:///t.example", "http://t.example"},
        {"http:", "http://"},
    };
    for (const auto& c : cases) EXPECT_EQ(wire_address(c.in), c.out) << c.in;
}

TEST(SiteAddressTest, OnlyHttpAndHttpsAreSent) {
    struct Case {
        const char* wire;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {"https://t.example/api/news?lang=tr&limit=4", std::nullopt},
        {"http://127.0.0.1:8080/api/status?lang=tr", std::nullopt},
        {"/api/news?lang=tr&limit=4", "relative URL without a base"},
        {"t.example/api/news?lang=tr", "relative URL without a base"},
        {"127.0.0.1:8080/api/news", "relative URL without a base"},
        {"", "relative URL without a base"},
        {"localhost:8080/api/news", "URL scheme \"localhost\" is not http or https"},
        {"ftp://t.example/api/news", "URL scheme \"ftp\" is not http or https"},
    };
    for (const auto& c : cases) EXPECT_EQ(address_scheme_error(c.wire), c.error) << c.wire;
}

}  // namespace
