#include "sync/sync_client.hpp"

#include <array>
#include <chrono>
#include <fmt/format.h>
#include <mutex>
#include <thread>

#include "lib/launcher.hpp"

namespace tarvex {

struct HttpPool {
    CURLSH* share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

    HttpPool() {
        static std::once_flag global;
        std::call_once(global, [] {
            if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) fatal("http istemcisi kurulamadı");
        });
        share = curl_share_init();
        if (!share) fatal("http istemcisi kurulamadı");
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &HttpPool::lock);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &HttpPool::unlock);
        curl_share_setopt(share, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    ~HttpPool() { curl_share_cleanup(share); }
    HttpPool(const HttpPool&) = delete;
    HttpPool& operator=(const HttpPool&) = delete;

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        static_cast<HttpPool*>(self)->locks.at(data).lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self) { static_cast<HttpPool*>(self)->locks.at(data).unlock(); }
};

SyncClient SyncClient::for_base(std::string_view base_url) {
    while (!base_url.empty() && base_url.back() == '/') base_url.remove_suffix(1);
    return SyncClient{std::string(base_url), std::make_shared<HttpPool>()};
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

void SyncClient::configure(CURL* easy, const std::string& address, char* error_buffer) const {
    curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, USER_AGENT);
    // libcurl's own defaults are the wanted headers: Host, User-Agent and
    // "Accept: */*"; no Accept-Encoding is set, so bodies arrive as stored.
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, CONNECT_TIMEOUT);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, LOW_SPEED_BYTES);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, stall_seconds);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    // A configured address or a redirect must not reach local files or other protocols.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SHARE, http->share);
    if (error_buffer) {
        error_buffer[0] = '\0';
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer);
    }
}

GetAttempts::Next GetAttempts::judge(CURLcode code, long status, const std::string& detail, Error* error) {
    // A 3xx that ends the transfer with an error is a redirect the client
    // could not follow (too many, bad target); a 3xx that is simply the final
    // answer is a status like any other (its body was refused: write error).
    const bool redirect_failed =
        status >= 300 && status <= 399 && code != CURLE_OK && code != CURLE_WRITE_ERROR;
    if (status == 0 || redirect_failed) {
        last = Error(detail);
        return Next::pause;
    }
    if (status_ok(status)) {
        if (code == CURLE_OK) return Next::done;
        last = Error(detail);  // the body broke off
        return Next::pause;
    }
    if (status == 403 || status == 429) {
        *error = Error(fmt::format("Güncelleme sunucusu isteği reddetti (HTTP {}). CDN'in bot koruması ya da hız "
                                   "sınırı engelliyor olabilir.\n{}",
                                   status, address));
        return Next::fail;
    }
    last = Error(fmt::format("HTTP {}", status));
    return Next::pause;
}

bool GetAttempts::next_attempt(Error* error) {
    ++attempt;
    if (attempt < GET_ATTEMPTS) return true;
    *error = Error(fmt::format("indirilemedi: {}", address), last ? *last : Error("bilinmeyen hata"));
    return false;
}

namespace {

struct EasyHandle {
    CURL* easy = curl_easy_init();
    EasyHandle() {
        if (!easy) fatal("http istemcisi kurulamadı");
    }
    ~EasyHandle() { curl_easy_cleanup(easy); }
    EasyHandle(const EasyHandle&) = delete;
    EasyHandle& operator=(const EasyHandle&) = delete;
};

std::string error_text(CURLcode code, const char* buffer) {
    return buffer[0] ? std::string(buffer) : std::string(curl_easy_strerror(code));
}

long response_code(CURL* easy) {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

// Keeps the body of a 2xx answer; any other answer's body is not read.
struct BodySink {
    CURL* easy;
    std::vector<unsigned char>* body;

    static size_t write(char* data, size_t, size_t n, void* self) {
        auto* sink = static_cast<BodySink*>(self);
        if (!status_ok(response_code(sink->easy))) return CURL_WRITEFUNC_ERROR;
        sink->body->insert(sink->body->end(), data, data + n);
        return n;
    }
};

}  // namespace

Result<std::vector<unsigned char>> SyncClient::get_bytes(std::string_view path) const {
    GetAttempts tries;
    tries.address = url(path);
    EasyHandle h;
    char errbuf[CURL_ERROR_SIZE];
    std::vector<unsigned char> body;
    BodySink sink{h.easy, &body};
    for (;;) {
        body.clear();
        configure(h.easy, tries.address, errbuf);
        curl_easy_setopt(h.easy, CURLOPT_WRITEFUNCTION, &BodySink::write);
        curl_easy_setopt(h.easy, CURLOPT_WRITEDATA, &sink);
        const CURLcode code = curl_easy_perform(h.easy);
        Error error;
        switch (tries.judge(code, response_code(h.easy), error_text(code, errbuf), &error)) {
            case GetAttempts::Next::done: return body;
            case GetAttempts::Next::fail: return fail(std::move(error));
            case GetAttempts::Next::pause: break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(tries.pause_ms()));
        if (!tries.next_attempt(&error)) return fail(std::move(error));
    }
}

namespace {

struct StreamSink {
    const std::function<Status(std::span<const unsigned char>)>* on_piece;
    std::optional<Error> error;

    static size_t write(char* data, size_t, size_t n, void* self) {
        auto* sink = static_cast<StreamSink*>(self);
        auto st = (*sink->on_piece)(std::span(reinterpret_cast<const unsigned char*>(data), n));
        if (!st) {
            sink->error = std::move(st.error());
            return CURL_WRITEFUNC_ERROR;
        }
        return n;
    }
};

}  // namespace

Status SyncClient::stream_get(const std::string& address,
                              const std::function<Status(std::span<const unsigned char>)>& on_piece) const {
    EasyHandle h;
    char errbuf[CURL_ERROR_SIZE];
    StreamSink sink{&on_piece, std::nullopt};
    configure(h.easy, address, errbuf);
    curl_easy_setopt(h.easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h.easy, CURLOPT_WRITEFUNCTION, &StreamSink::write);
    curl_easy_setopt(h.easy, CURLOPT_WRITEDATA, &sink);
    const CURLcode code = curl_easy_perform(h.easy);
    if (sink.error) return fail(std::move(*sink.error));
    if (code != CURLE_OK) return fail(error_text(code, errbuf));
    return {};
}

}  // namespace tarvex
