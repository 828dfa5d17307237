#include "sync/sync_client.hpp"

#include <chrono>
#include <fmt/format.h>
#include <optional>
#include <thread>

#include "lib/launcher.hpp"

namespace tarvex {

SyncClient SyncClient::for_base(std::string_view base_url) {
    while (!base_url.empty() && base_url.back() == '/') base_url.remove_suffix(1);
    auto pool = platform::make_http_pool();
    if (!pool) fatal("http istemcisi kurulamadı");
    return SyncClient{std::string(base_url), std::move(pool)};
}

SyncClient SyncClient::new_(const Launcher& launcher) {
    return for_base(launcher.config.base_url ? *launcher.config.base_url : std::string(DEFAULT_BASE_URL));
}

std::string SyncClient::url(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    std::string out = base;
    out.push_back('/');
    out.append(path);
    return out;
}

platform::HttpRequest SyncClient::request(const std::string& address) const {
    platform::HttpRequest r;
    r.address = address;
    r.user_agent = USER_AGENT;
    // The client's own head lines are the wanted ones: Host, User-Agent and
    // "Accept: */*"; no Accept-Encoding, so bodies arrive as stored.
    r.http_1_1 = true;
    r.connect_timeout_s = CONNECT_TIMEOUT;
    r.low_speed_bytes = LOW_SPEED_BYTES;
    r.low_speed_seconds = stall_seconds;
    r.follow_redirects = true;
    r.max_redirects = 10;
    // A configured address or a redirect must not reach local files or other protocols.
    r.schemes = "http,https";
    r.pool = http;
    return r;
}

Result<GetAttempts::Next> GetAttempts::judge(const platform::HttpOutcome& outcome) {
    using End = platform::HttpOutcome::End;
    const long status = outcome.status;
    const std::string& detail = outcome.detail;
    // A 3xx that ends the transfer with an error is a redirect the client
    // could not follow (too many, bad target); a 3xx that is simply the final
    // answer is a status like any other (its body was refused: write error).
    const bool redirect_failed = status >= 300 && status <= 399 && outcome.end == End::failed;
    if (status == 0 || redirect_failed) {
        last = Error(detail);
        return Next::pause;
    }
    if (status_ok(status)) {
        if (outcome.end == End::complete) return Next::done;
        last = Error(detail);  // the body broke off
        return Next::pause;
    }
    if (status == 403 || status == 429)
        return fail(
            fmt::format("Güncelleme sunucusu isteği reddetti (HTTP {}). CDN'in bot koruması ya da hız "
                        "sınırı engelliyor olabilir.\n{}",
                        status, address));
    last = Error(fmt::format("HTTP {}", status));
    return Next::pause;
}

Status GetAttempts::next_attempt() {
    ++attempt;
    if (attempt < GET_ATTEMPTS) return {};
    return fail(fmt::format("indirilemedi: {}", address), last ? *last : Error("bilinmeyen hata"));
}

Result<std::vector<unsigned char>> SyncClient::get_bytes(std::string_view path) const {
    GetAttempts tries;
    tries.address = url(path);
    std::vector<unsigned char> body;
    platform::HttpRequest r = request(tries.address);
    // Keeps the body of a 2xx answer; any other answer's body is not read.
    r.on_body = [&body](long status, std::span<const unsigned char> piece) {
        if (!status_ok(status)) return false;
        body.insert(body.end(), piece.begin(), piece.end());
        return true;
    };
    for (;;) {
        body.clear();
        auto outcome = platform::http_perform(r);
        if (!outcome) fatal("http istemcisi kurulamadı");
        if (TRY(tries.judge(*outcome)) == GetAttempts::Next::done) return body;
        std::this_thread::sleep_for(std::chrono::milliseconds(tries.pause_ms()));
        TRY(tries.next_attempt());
    }
}

Status SyncClient::stream_get(const std::string& address,
                              const std::function<Status(std::span<const unsigned char>)>& on_piece) const {
    std::optional<Error> refused;
    platform::HttpRequest r = request(address);
    r.fail_on_error = true;
    r.on_body = [&](long, std::span<const unsigned char> piece) {
        auto st = on_piece(piece);
        if (!st) {
            refused = std::move(st.error());
            return false;
        }
        return true;
    };
    auto outcome = platform::http_perform(r);
    if (!outcome) fatal("http istemcisi kurulamadı");
    if (refused) return fail(std::move(*refused));
    if (outcome->end != platform::HttpOutcome::End::complete) return fail(outcome->detail);
    return {};
}

}  // namespace tarvex
