#include "site/site_client.hpp"

#include <cerrno>
#include <fmt/format.h>
#include <string>
#include <unistd.h>

#include "platform/http_head.hpp"
#include "site/http_reason.hpp"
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
    ok = ok && curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_MAXREDIRS, SITE_MAX_REDIRECTS) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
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

struct Exchange {
    // The head being read: its status and whether it redirects elsewhere.
    long status = 0;
    bool has_location = false;
    // Set once the head of the reply that will not be followed has arrived.
    bool final_head = false;
    bool oversize = false;
    std::string body;

    static size_t on_header(char* data, size_t, size_t n, void* self) {
        auto* x = static_cast<Exchange*>(self);
        const std::string_view line(data, n);
        if (const auto status = platform::head_status(line)) {
            x->status = *status;
            x->has_location = false;
        } else if (platform::head_line_is(line, "location:")) {
            std::string_view value = line.substr(9);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
                value.remove_suffix(1);
            x->has_location = !value.empty();
        } else if (line == "\r\n" || line == "\n") {
            // libcurl follows every 3xx that names a new location; interim
            // 1xx heads are followed by the real one.
            const bool followed = x->status >= 300 && x->status <= 399 && x->has_location;
            if (x->status >= 200 && !followed) {
                x->final_head = true;
                // Any other status is reported without reading its body.
                if (x->status < 200 || x->status > 299) return 0;
            }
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

SiteReply site_get(SiteClient& client, const std::string& address) {
    CURL* easy = client.easy.get();
    const std::string wire = wire_address(address);
    if (auto why = address_scheme_error(wire)) return SiteReply{SiteReply::Kind::no_response, 0, std::move(*why), {}};
    char errbuf[CURL_ERROR_SIZE] = {};
    Exchange x;
    curl_easy_setopt(easy, CURLOPT_URL, wire.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Exchange::on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &x);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Exchange::on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &x);
    const CURLcode code = curl_easy_perform(easy);
    // The buffer lives only for this call.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);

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
