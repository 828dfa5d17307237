#include "updater/update_http.hpp"

#include <charconv>

#include "platform/http_client.hpp"
#include "platform/http_head.hpp"
#include "updater/updater.hpp"

namespace tarvex::updater {

std::optional<std::uint64_t> parse_content_length(std::string_view value) {
    for (char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (!(u == '\t' || (u >= 0x20 && u <= 0x7e))) return std::nullopt;
    }
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    if (!value.empty() && value.front() == '+') value.remove_prefix(1);
    if (value.empty()) return std::nullopt;
    for (char c : value)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc() || end != value.data() + value.size()) return std::nullopt;
    return n;
}

namespace {

struct Exchange {
    const UpdateGet* get = nullptr;
    long status = 0;
    bool has_location = false;
    std::optional<std::string> content_length;  // raw value of the current head
    bool head_done = false;
    std::optional<Error> error;  // a callback's error, which ended the transfer

    static std::string_view trim_line_end(std::string_view v) {
        while (!v.empty() && (v.back() == '\r' || v.back() == '\n')) v.remove_suffix(1);
        return v;
    }

    bool on_header(std::string_view line) {
        if (const auto s = platform::head_status(line)) {
            status = *s;
            has_location = false;
            content_length.reset();
        } else if (platform::head_line_is(line, "location:")) {
            std::string_view v = trim_line_end(line.substr(9));
            while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
            has_location = !v.empty();
        } else if (platform::head_line_is(line, "content-length:")) {
            content_length = std::string(trim_line_end(line.substr(15)));
        } else if (line == "\r\n" || line == "\n") {
            const bool followed = status >= 300 && status <= 399 && has_location;
            if (status >= 200 && !followed && !head_done) {
                head_done = true;
                std::optional<std::uint64_t> length;
                if (content_length) length = parse_content_length(*content_length);
                if (get->on_head) {
                    if (auto ok = get->on_head(status, length); !ok) {
                        error = ok.error();
                        return false;
                    }
                }
            }
        }
        return true;
    }

    bool on_body(std::span<const unsigned char> piece) {
        if (piece.empty()) return false;
        if (get->on_piece) {
            auto ok = get->on_piece(piece);
            if (!ok) {
                error = ok.error();
                return false;
            }
        }
        return true;
    }
};

}  // namespace

Status update_get(const UpdateGet& get) {
    Exchange x;
    x.get = &get;
    platform::HttpRequest request;
    request.address = get.address;
    request.user_agent = UPDATER_USER_AGENT;
    request.headers.push_back(std::string("Accept: ") + get.accept);
    request.schemes = get.allow_plain_http ? "http,https" : "https";
    request.follow_redirects = true;
    request.max_redirects = 10;
    request.connect_timeout_s = 30;
    // A stalled or trickling transfer ends instead of holding the page's call
    // for hours: no real connection stays under 1 KiB/s for a minute.
    request.low_speed_bytes = UPDATE_LOW_SPEED_BYTES;
    request.low_speed_seconds = get.low_speed_seconds;
    request.on_head_line = [&](std::string_view line) { return x.on_header(line); };
    request.on_body = [&](long, std::span<const unsigned char> piece) { return x.on_body(piece); };
    auto outcome = TRY(platform::http_perform(request));
    if (x.error) return fail(*x.error);
    if (outcome.end != platform::HttpOutcome::End::complete) return fail(outcome.detail);
    if (!x.head_done) return fail("the server sent no response head");
    return {};
}

}  // namespace tarvex::updater
