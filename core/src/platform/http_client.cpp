#include "platform/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <list>
#include <mutex>

namespace tarvex::platform {

namespace {

bool global_ready() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ready;
}

}  // namespace

struct HttpPool {
    CURLSH* share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

    HttpPool() = default;
    ~HttpPool() {
        if (share) curl_share_cleanup(share);
    }
    HttpPool(const HttpPool&) = delete;
    HttpPool& operator=(const HttpPool&) = delete;

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        static_cast<HttpPool*>(self)->locks.at(data).lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self) {
        static_cast<HttpPool*>(self)->locks.at(data).unlock();
    }
};

std::shared_ptr<HttpPool> make_http_pool() {
    if (!global_ready()) return nullptr;
    auto pool = std::make_shared<HttpPool>();
    pool->share = curl_share_init();
    if (!pool->share) return nullptr;
    curl_share_setopt(pool->share, CURLSHOPT_LOCKFUNC, &HttpPool::lock);
    curl_share_setopt(pool->share, CURLSHOPT_UNLOCKFUNC, &HttpPool::unlock);
    curl_share_setopt(pool->share, CURLSHOPT_USERDATA, pool.get());
    curl_share_setopt(pool->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(pool->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(pool->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    return pool;
}

namespace {

struct EasyDeleter {
    void operator()(CURL* e) const { curl_easy_cleanup(e); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// One easy handle and what an attempt on it needs to outlive the options.
struct Transfer {
    std::unique_ptr<CURL, EasyDeleter> easy;
    const HttpRequest* request = nullptr;
    std::unique_ptr<curl_slist, ListDeleter> headers;
    char errbuf[CURL_ERROR_SIZE] = {};

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    static size_t on_header(char* data, size_t, size_t n, void* self) {
        auto* t = static_cast<Transfer*>(self);
        if (!t->request->on_head_line) return n;
        return t->request->on_head_line(std::string_view(data, n)) ? n : 0;
    }

    static size_t on_body(char* data, size_t, size_t n, void* self) {
        auto* t = static_cast<Transfer*>(self);
        if (!t->request->on_body) return n;
        long status = 0;
        curl_easy_getinfo(t->easy.get(), CURLINFO_RESPONSE_CODE, &status);
        return t->request->on_body(status, std::span(reinterpret_cast<const unsigned char*>(data), n))
                   ? n
                   : CURL_WRITEFUNC_ERROR;
    }

    // Sets the handle up for one attempt of `r`; false when it cannot be.
    bool configure(const HttpRequest& r) {
        request = &r;
        headers.reset();
        for (const auto& line : r.headers) {
            curl_slist* more = curl_slist_append(headers.get(), line.c_str());
            if (!more) return false;
            (void)headers.release();
            headers.reset(more);
        }
        CURL* e = easy.get();
        errbuf[0] = '\0';
        curl_easy_setopt(e, CURLOPT_URL, r.address.c_str());
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        if (!r.user_agent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, r.user_agent.c_str());
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
        if (r.http_1_1) curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        if (r.connect_timeout_s > 0) curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, r.connect_timeout_s);
        if (r.deadline_ms > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, r.deadline_ms);
        if (r.low_speed_seconds > 0) {
            curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, r.low_speed_bytes);
            curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, r.low_speed_seconds);
        }
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, r.follow_redirects ? 1L : 0L);
        if (r.follow_redirects) {
            curl_easy_setopt(e, CURLOPT_MAXREDIRS, r.max_redirects);
            curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, r.schemes.c_str());
        }
        // An address or a redirect reaches no local file or other protocol.
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, r.schemes.c_str());
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_SHARE, r.pool ? r.pool->share : nullptr);
        curl_easy_setopt(e, CURLOPT_FAILONERROR, r.fail_on_error ? 1L : 0L);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
        return true;
    }

    HttpOutcome outcome(CURLcode code) const {
        HttpOutcome out;
        switch (code) {
            case CURLE_OK: out.end = HttpOutcome::End::complete; break;
            case CURLE_WRITE_ERROR: out.end = HttpOutcome::End::stopped; break;
            default: out.end = HttpOutcome::End::failed; break;
        }
        curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &out.status);
        out.detail = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(code));
        return out;
    }
};

bool open(Transfer& t) {
    if (!global_ready()) return false;
    t.easy.reset(curl_easy_init());
    return t.easy != nullptr;
}

}  // namespace

Result<HttpOutcome> http_perform(const HttpRequest& request) {
    Transfer t;
    if (!open(t) || !t.configure(request)) return fail(HTTP_SETUP_FAILED);
    const CURLcode code = curl_easy_perform(t.easy.get());
    HttpOutcome out = t.outcome(code);
    // The buffer and the head lines end with this call.
    curl_easy_setopt(t.easy.get(), CURLOPT_ERRORBUFFER, nullptr);
    return out;
}

void HttpStop::ask() {
    asked = true;
    std::lock_guard lock(mutex);
    for (void* multi : waiting) curl_multi_wakeup(static_cast<CURLM*>(multi));
}

namespace {

using Clock = std::chrono::steady_clock;

struct Slot {
    std::size_t job = 0;
    Transfer transfer;
    bool pausing = false;
    Clock::time_point resume_at;
};

struct Runner {
    const HttpBatch& batch;
    CURLM* multi = nullptr;
    std::list<Slot> active;  // started and not yet ended, transferring or pausing
    bool broken = false;     // the client could not be set up

    explicit Runner(const HttpBatch& b) : batch(b) {}
    ~Runner() {
        // Transfers still here were stopped: their connections are closed.
        for (auto& s : active)
            if (!s.pausing) curl_multi_remove_handle(multi, s.transfer.easy.get());
        active.clear();
        if (multi && batch.stop) {
            std::lock_guard lock(batch.stop->mutex);
            std::erase(batch.stop->waiting, static_cast<void*>(multi));
        }
        if (multi) curl_multi_cleanup(multi);
    }
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    bool stopped() const { return batch.stop && batch.stop->asked; }

    // Asks for the slot's next attempt and adds it; false when the job ended.
    bool begin_attempt(Slot& s) {
        const HttpRequest* request = batch.attempt(s.job);
        if (!request) return false;
        s.pausing = false;
        if (!s.transfer.configure(*request)) {
            broken = true;
            return false;
        }
        curl_easy_setopt(s.transfer.easy.get(), CURLOPT_PRIVATE, &s);
        curl_multi_add_handle(multi, s.transfer.easy.get());
        return true;
    }

    void start(std::size_t job) {
        Slot& s = active.emplace_back();
        s.job = job;
        if (!open(s.transfer)) {
            broken = true;
            active.pop_back();
            return;
        }
        if (!begin_attempt(s)) active.pop_back();
    }

    // The transfer of `s` finished; true when its job has ended.
    bool transfer_done(Slot& s, CURLcode code) {
        curl_multi_remove_handle(multi, s.transfer.easy.get());
        const auto pause = batch.finished(s.job, s.transfer.outcome(code));
        if (!pause) return true;
        s.pausing = true;
        s.resume_at = Clock::now() + *pause;
        return false;
    }

    Status run() {
        if (!global_ready()) return fail(HTTP_SETUP_FAILED);
        multi = curl_multi_init();
        if (!multi) return fail(HTTP_SETUP_FAILED);
        if (batch.stop) {
            // Registered before the first look at the flag: a stop asked
            // after that look wakes the wait below.
            std::lock_guard lock(batch.stop->mutex);
            batch.stop->waiting.push_back(multi);
        }
        std::size_t next = 0;
        auto fill = [&] {
            while (!broken && !stopped() && active.size() < batch.in_flight && next < batch.jobs) start(next++);
        };
        fill();
        while (!active.empty() && !broken && !stopped()) {
            int running = 0;
            curl_multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Slot* s = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&s));
                const CURLcode code = msg->data.result;
                if (transfer_done(*s, code)) active.remove_if([s](const Slot& x) { return &x == s; });
            }
            const auto now = Clock::now();
            for (auto it = active.begin(); it != active.end();) {
                if (it->pausing && it->resume_at <= now && !begin_attempt(*it)) {
                    it = active.erase(it);
                    continue;
                }
                ++it;
            }
            fill();
            if (active.empty() || broken || stopped()) break;
            // Sleep until the transfers have work or the earliest pause is over.
            long wait_ms = 1000;
            for (const auto& s : active) {
                if (!s.pausing) continue;
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(s.resume_at - Clock::now()).count() + 1;
                wait_ms = std::clamp<long>(left, 0, wait_ms);
            }
            long curl_ms = -1;
            curl_multi_timeout(multi, &curl_ms);
            if (curl_ms >= 0) wait_ms = std::min(wait_ms, curl_ms);
            if (wait_ms > 0) curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait_ms), nullptr);
        }
        if (broken) return fail(HTTP_SETUP_FAILED);
        return {};
    }
};

}  // namespace

Status http_run_batch(const HttpBatch& batch) {
    Runner runner(batch);
    return runner.run();
}

}  // namespace tarvex::platform
