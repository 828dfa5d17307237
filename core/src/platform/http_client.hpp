#pragma once
// The launcher's one HTTP client: a request record, a single transfer, and a
// batch runner for many transfers at once. Every caller states its own rules
// (user agent, timeouts, redirects, schemes) in the request; the transport
// (libcurl, initialised once) stays inside this module's sources.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace tarvex::platform {

// Connections, DNS answers and TLS sessions shared by the requests that name
// it; safe to use from several threads at once.
struct HttpPool;

// None when the client cannot be set up.
std::shared_ptr<HttpPool> make_http_pool();

struct HttpRequest {
    std::string address;
    std::string user_agent;
    // Extra head lines ("Accept: application/json"); one replaces the
    // client's own line of that name. The client's own lines are Host,
    // User-Agent and "Accept: */*"; no Accept-Encoding is sent, so bodies
    // arrive as stored.
    std::vector<std::string> headers;
    bool http_1_1 = false;       // false: the client's default version
    long connect_timeout_s = 0;  // 0: the client's default
    long deadline_ms = 0;        // the whole transfer; 0: none
    // Under `low_speed_bytes` a second for `low_speed_seconds`, the transfer
    // fails; 0 seconds: no bound.
    long low_speed_bytes = 0;
    long low_speed_seconds = 0;
    bool follow_redirects = false;
    long max_redirects = 10;  // when following
    // The schemes the address and any followed redirect may use.
    std::string schemes = "http,https";
    // A status of 400 or above fails the transfer before its body.
    bool fail_on_error = false;
    std::shared_ptr<HttpPool> pool;  // none: nothing shared

    // Each head line as it arrives (line end included), for every head of
    // the exchange (interim, redirect, final); false ends the transfer.
    std::function<bool(std::string_view line)> on_head_line;
    // Each body piece with the status of the head it follows; false ends
    // the transfer. Without it the body is taken and dropped.
    std::function<bool(long status, std::span<const unsigned char> piece)> on_body;
};

struct HttpOutcome {
    // complete: the exchange ended normally; stopped: a callback ended it;
    // failed: the transport failed (connect, timeout, stall, redirects...).
    enum class End { complete, stopped, failed } end = End::failed;
    long status = 0;     // of the last head received; 0: no response
    std::string detail;  // the transport's description of how it ended
};

// Text of the error when the client cannot be set up.
inline constexpr const char* HTTP_SETUP_FAILED = "the HTTP client could not be set up";

// One transfer; an error only when the client cannot be set up.
Result<HttpOutcome> http_perform(const HttpRequest& request);

// Ends the batches that name it, asked from any thread: their transfers in
// progress are dropped and no attempt starts after it. Once asked, for good.
struct HttpStop {
    std::atomic<bool> asked{false};
    std::mutex mutex;
    std::vector<void*> waiting;  // the running batches, woken from their wait when asked

    void ask();
};

// Many jobs, each one or more attempts, run on the calling thread with at
// most `in_flight` jobs started and not ended (transferring or pausing
// between attempts). Jobs start in index order as slots free up.
struct HttpBatch {
    std::size_t jobs = 0;
    std::size_t in_flight = 1;
    // The request of the job's next attempt (its first when the job starts,
    // then each after a pause), or null when the job has ended instead. The
    // request must stay in place until its attempt has finished.
    std::function<const HttpRequest*(std::size_t job)> attempt;
    // An attempt of `job` finished: the pause before its next attempt, or
    // none when the job has ended.
    std::function<std::optional<std::chrono::milliseconds>(std::size_t job, const HttpOutcome& outcome)> finished;
    // When asked, the batch returns within a moment without ending its jobs;
    // none: it runs to its end.
    HttpStop* stop = nullptr;
};

// An error only when the client cannot be set up; a stopped batch succeeds.
Status http_run_batch(const HttpBatch& batch);

}  // namespace tarvex::platform
