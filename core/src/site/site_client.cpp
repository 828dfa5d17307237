#include "site/site_client.hpp"

#include <fmt/format.h>
#include <span>
#include <string>

#include "platform/file_write.hpp"
#include "platform/http_address.hpp"
#include "platform/http_client.hpp"
#include "platform/http_head.hpp"
#include "platform/http_reason.hpp"
#include "site/site_address.hpp"

namespace tarvex {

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

    // False ends the transfer.
    bool on_header(std::string_view line) {
        if (const auto got = platform::head_status(line)) {
            status = *got;
            location.clear();
        } else if (platform::head_line_is(line, "location:")) {
            std::string_view value = line.substr(9);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
                value.remove_suffix(1);
            location = std::string(value);
        } else if (line == "\r\n" || line == "\n") {
            // Interim 1xx heads are followed by the real one.
            if (status < 200) return true;
            if (is_redirect(status) && !location.empty()) {
                // Followed by the caller within what is left of the deadline;
                // its body is never read.
                redirect = true;
                return false;
            }
            final_head = true;
            // Any other status is reported without reading its body.
            if (status < 200 || status > 299) return false;
        }
        return true;
    }

    bool on_body(std::span<const unsigned char> piece) {
        if (body.size() + piece.size() > SITE_BODY_LIMIT) {
            oversize = true;
            return false;
        }
        body.append(reinterpret_cast<const char*>(piece.data()), piece.size());
        return true;
    }
};

// One request under the one deadline; redirects are followed here, not by
// the client: only the redirect codes, and each hop within what is left of
// the deadline. Nothing is shared with any other call.
std::optional<SiteReply> site_get(const std::string& address) {
    using std::chrono::steady_clock;
    const auto deadline = steady_clock::now() + SITE_TIMEOUT;
    const auto pool = platform::make_http_pool();
    if (!pool) return std::nullopt;
    std::string url = wire_address(address);
    if (auto why = address_scheme_error(url)) return SiteReply{SiteReply::Kind::no_response, 0, std::move(*why), {}};
    Exchange x;
    platform::HttpOutcome outcome;
    for (long redirects = 0;; ++redirects) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
        if (left.count() <= 0)
            return SiteReply{SiteReply::Kind::no_response,
                             0,
                             fmt::format("Operation timed out after {} milliseconds", SITE_TIMEOUT.count()),
                             {}};
        x = Exchange{};
        platform::HttpRequest request;
        request.address = url;
        request.user_agent = SITE_USER_AGENT;
        // The client's default head lines are the wanted ones: Host,
        // User-Agent and "Accept: */*". No connect timeout of its own: the
        // overall deadline covers every stage, and every hop gets only what
        // is left of it.
        request.deadline_ms = static_cast<long>(left.count());
        request.follow_redirects = false;
        request.schemes = "http,https";
        request.pool = pool;
        request.on_head_line = [&x](std::string_view line) { return x.on_header(line); };
        request.on_body = [&x](long, std::span<const unsigned char> piece) { return x.on_body(piece); };
        auto done = platform::http_perform(request);
        if (!done) return std::nullopt;
        outcome = std::move(*done);
        if (!x.redirect) break;
        if (redirects == SITE_MAX_REDIRECTS)
            return SiteReply{SiteReply::Kind::no_response,
                             0,
                             fmt::format("Maximum ({}) redirects followed", SITE_MAX_REDIRECTS),
                             {}};
        auto next = platform::resolve_address(url, x.location);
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
    const bool complete = outcome.end == platform::HttpOutcome::End::complete;
    if (complete && !x.final_head) {
        // A reply without a head of its own (an HTTP/0.9 body) cannot occur with
        // the client's defaults; treat anything odd like a missing reply.
        reply.detail = "no response head";
        return reply;
    }
    reply.detail = outcome.detail;
    if (!x.final_head) return reply;
    if (x.status < 200 || x.status > 299) {
        reply.kind = SiteReply::Kind::bad_status;
        return reply;
    }
    if (!complete) {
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
    constexpr int STANDARD_ERROR = 2;
    (void)platform::write_all(STANDARD_ERROR, line);
}

}  // namespace

std::vector<Duyuru> fetch_news(std::string_view site, std::string_view dil, unsigned limit) {
    const std::string address = news_address(site, dil, limit);
    auto got = site_get(address);
    if (!got) return {};
    SiteReply& reply = *got;
    switch (reply.kind) {
        case SiteReply::Kind::no_response:
            write_line(fmt::format("duyurulara ulaşılamadı: {}\n", reply.detail));
            return {};
        case SiteReply::Kind::bad_status:
            write_line(fmt::format("duyurular: {} {}\n", platform::http_status_text(reply.status), address));
            return {};
        case SiteReply::Kind::unreadable: write_line(fmt::format("duyurular okunamadı: {}\n", reply.detail)); return {};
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
    auto reply = site_get(status_address(site, dil));
    if (!reply) return std::nullopt;
    if (reply->kind != SiteReply::Kind::body) return std::nullopt;
    auto decoded = decode_durum(reply->body);
    if (!decoded) return std::nullopt;
    return *decoded;
}

}  // namespace tarvex
