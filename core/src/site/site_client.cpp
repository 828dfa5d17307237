#include "site/site_client.hpp"

#include <cerrno>
#include <fmt/format.h>
#include <string>
#include <unistd.h>

#include "platform/http_head.hpp"
#include "platform/http_reason.hpp"
#include "site/site_address.hpp"

namespace tarvex {

std::optional<SiteClient> site_client() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!ready) return std::nullopt;
    SiteClient client{std::unique_ptr<CURL, CurlEasyDeleter>(curl_easy_init())};
    CURL* easy = client.easy.get();
    if (!easy) return std::nullopt;
    bool ok = curl_easy_setopt(easy, CURLOPT_USERAGENT, SITE_USER_AGENT) == CURLE_OK;
    // libcurl's default headers are the wanted ones: Host, User-Agent and
    // "Accept: */*". No connect timeout of its own: the overall deadline
    // covers every stage.
    ok = ok && curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(SITE_TIMEOUT.count())) == CURLE_OK;
    // Redirects are followed by site_get itself: only the redirect codes, and
    // each hop within what is left of the one deadline.
    ok = ok && curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    if (!ok) return std::nullopt;
    return client;
}

namespace {

// How one request ended, in the order in which it can fail.
struct SiteReply {
    enum class Kind { no_response, bad_status, unreadable, body } kind = Kind::no_response;
    long status = 0;
    std::string detail;  // the client's description of a failure
    std::string body;
};

// The redirect codes; any other status ends the request, Location or not.
bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

struct Exchange {
    // The head being read: its status and whether it redirects elsewhere.
    long status = 0;
    std::string location;
    // Set once a head has ended: a redirect to follow, or the final reply.
    bool redirect = false;
    bool final_head = false;
    bool oversize = false;
    std::string body;

    static size_t on_header(char* data, size_t, size_t n, void* self) {
        auto* x = static_cast<Exchange*>(self);
        const std::string_view line(data, n);
        if (const auto status = platform::head_status(line)) {
            x->status = *status;
            x->location.clear();
        } else if (platform::head_line_is(line, "location:")) {
            std::string_view value = line.substr(9);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
                value.remove_suffix(1);
            x->location = std::string(value);
        } else if (line == "\r\n" || line == "\n") {
            // Interim 1xx heads are followed by the real one.
            if (x->status < 200) return n;
            if (is_redirect(x->status) && !x->location.empty()) {
                // Followed by the caller within what is left of the deadline;
                // its body is never read.
                x->redirect = true;
                return 0;
            }
            x->final_head = true;
            // Any other status is reported without reading its body.
            if (x->status < 200 || x->status > 299) return 0;
        }
        return n;
    }

    static size_t on_body(char* data, size_t, size_t n, void* self) {
        auto* x = static_cast<Exchange*>(self);
        if (x->body.size() + n > SITE_BODY_LIMIT) {
            x->oversize = true;
            return 0;
        }
        x->body.append(data, n);
        return n;
    }
};

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// `location` taken relative to `base`, as the HTTP client would follow it.
std::optional<std::string> resolve_location(const std::string& base, const std::string& location) {
    std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
    if (!u || curl_url_set(u.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return std::nullopt;
    if (curl_url_set(u.get(), CURLUPART_URL, location.c_str(), CURLU_URLENCODE | CURLU_ALLOW_SPACE) != CURLUE_OK)
        return std::nullopt;
    char* out = nullptr;
    if (curl_url_get(u.get(), CURLUPART_URL, &out, 0) != CURLUE_OK || out == nullptr) return std::nullopt;
    std::string text = out;
    curl_free(out);
    return text;
}

SiteReply site_get(SiteClient& client, const std::string& address) {
    using std::chrono::steady_clock;
    const auto deadline = steady_clock::now() + SITE_TIMEOUT;
    CURL* easy = client.easy.get();
    std::string url = wire_address(address);
    if (auto why = address_scheme_error(url)) return SiteReply{SiteReply::Kind::no_response, 0, std::move(*why), {}};
    char errbuf[CURL_ERROR_SIZE] = {};
    Exchange x;
    CURLcode code = CURLE_OK;
    for (long redirects = 0;; ++redirects) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
        if (left.count() <= 0)
            return SiteReply{SiteReply::Kind::no_response, 0,
                             fmt::format("Operation timed out after {} milliseconds", SITE_TIMEOUT.count()), {}};
        x = Exchange{};
        errbuf[0] = 0;
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        // Every hop gets only what is left of the one deadline.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errbuf);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Exchange::on_header);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &x);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Exchange::on_body);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &x);
        code = curl_easy_perform(easy);
        // The buffer lives only for this call.
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
        if (!x.redirect) break;
        if (redirects == SITE_MAX_REDIRECTS)
            return SiteReply{SiteReply::Kind::no_response, 0,
                             fmt::format("Maximum ({}) redirects followed", SITE_MAX_REDIRECTS), {}};
        auto next = resolve_location(url, x.location);
        if (!next) return SiteReply{SiteReply::Kind::no_response, 0, "the redirect names no usable address", {}};
        url = std::move(*next);
    }

    SiteReply reply;
    reply.status = x.status;
    if (x.oversize) {
        reply.kind = SiteReply::Kind::unreadable;
        reply.detail = fmt::format("response body exceeds {} bytes", SITE_BODY_LIMIT);
        return reply;
    }
    if (code == CURLE_OK && !x.final_head) {
        // A reply without a head of its own (an HTTP/0.9 body) cannot occur with
        // libcurl's defaults; treat anything odd like a missing reply.
        reply.detail = "no response head";
        return reply;
    }
    reply.detail = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(code));
    if (!x.final_head) return reply;
    if (x.status < 200 || x.status > 299) {
        reply.kind = SiteReply::Kind::bad_status;
        return reply;
    }
    if (code != CURLE_OK) {
        reply.kind = SiteReply::Kind::unreadable;
        return reply;
    }
    reply.kind = SiteReply::Kind::body;
    reply.detail.clear();
    reply.body = std::move(x.body);
    return reply;
}

// One write, so that lines of overlapping calls never interleave; a missing
// standard error loses the line and nothing else.
void write_line(const std::string& line) {
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

std::vector<Duyuru> fetch_news(std::string_view site, std::string_view dil, unsigned limit) {
    auto client = site_client();
    if (!client) return {};
    const std::string address = news_address(site, dil, limit);
    SiteReply reply = site_get(*client, address);
    switch (reply.kind) {
        case SiteReply::Kind::no_response:
            write_line(fmt::format("duyurulara ulaşılamadı: {}\n", reply.detail));
            return {};
        case SiteReply::Kind::bad_status:
            write_line(fmt::format("duyurular: {} {}\n", http_status_text(reply.status), address));
            return {};
        case SiteReply::Kind::unreadable:
            write_line(fmt::format("duyurular okunamadı: {}\n", reply.detail));
            return {};
        case SiteReply::Kind::body: break;
    }
    auto decoded = decode_duyuru_yaniti(reply.body);
    if (!decoded) {
        write_line(fmt::format("duyurular çözümlenemedi: {}\n", decoded.error().message));
        return {};
    }
    std::vector<Duyuru> items = std::move(decoded->items);
    if (items.size() > limit) items.resize(limit);
    return items;
}

std::optional<Durum> fetch_status(std::string_view site, std::string_view dil) {
    auto client = site_client();
    if (!client) return std::nullopt;
    SiteReply reply = site_get(*client, status_address(site, dil));
    if (reply.kind != SiteReply::Kind::body) return std::nullopt;
    auto decoded = decode_durum(reply.body);
    if (!decoded) return std::nullopt;
    return *decoded;
}

}  // namespace tarvex
