#pragma once
// The launcher's one client of the update server: its base address, a shared
// connection pool and the request rules (shape, retries, pauses, messages).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/version.hpp"
#include "platform/http_client.hpp"

namespace tarvex {

struct Launcher;

inline constexpr const char* USER_AGENT = "TarvexLauncher/" TARVEX_VERSION;
inline constexpr long CONNECT_TIMEOUT = 15;  // seconds
inline constexpr int GET_ATTEMPTS = 3;
inline constexpr long RETRY_DELAY_MS = 400;
// A transfer that receives less than LOW_SPEED_BYTES per second for
// STALL_SECONDS is aborted as a transport failure (and retried like one): a
// real connection never stays that slow for a minute, and a server that
// trickles a few bytes a second would otherwise hold a run for hours.
inline constexpr long LOW_SPEED_BYTES = 1024;
inline constexpr long STALL_SECONDS = 60;

struct SyncClient {
    std::string base;
    // connections, DNS and TLS sessions shared by all requests of a client
    std::shared_ptr<platform::HttpPool> http;
    long stall_seconds = STALL_SECONDS;  // shortened by tests only

    static SyncClient new_(const Launcher& launcher);
    static SyncClient for_base(std::string_view base_url);

    std::string url(std::string_view path) const;

    // GET of a server-relative path: the whole body, or an error after the
    // retries and pauses.
    Result<std::vector<unsigned char>> get_bytes(std::string_view path) const;

    // This client's request for `address`: GET, user agent, Accept "*/*"
    // only, HTTP/1.1, connect timeout, stall bound, redirects, pool. The
    // caller sets its own body callback.
    platform::HttpRequest request(const std::string& address) const;

    // One streamed GET of a full address, no retry: every body piece goes to
    // `on_piece` as it arrives. A transport failure or a status of 400 or above
    // fails with the HTTP client's text; an error from `on_piece` ends the
    // transfer and is returned.
    Status stream_get(const std::string& address,
                      const std::function<Status(std::span<const unsigned char>)>& on_piece) const;
};

// What the end of one attempt means for a GET with retries: shared by
// get_bytes and the chunk fetches, which run their attempts in a multi loop.
struct GetAttempts {
    std::string address;
    int attempt = 0;            // 0, 1, 2
    std::optional<Error> last;  // failure of the latest failed attempt

    enum class Next { done, pause, fail };

    // The finished transfer (status 0: no response). On fail, `*error` is set.
    Next judge(const platform::HttpOutcome& outcome, Error* error);
    // The pause after the failed attempt just judged.
    long pause_ms() const { return RETRY_DELAY_MS << attempt; }
    // After the pause: false (and `*error`) when every attempt is spent.
    bool next_attempt(Error* error);
};

// True for the status codes that count as success.
inline bool status_ok(long status) { return status >= 200 && status <= 299; }

}  // namespace tarvex
