#include "sync/chunk_download.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <list>
#include <optional>

#include "chunk/chunk_decoder.hpp"
#include "chunk/chunk_path.hpp"
#include "chunk/chunk_sizes.hpp"
#include "base/hex.hpp"

namespace tarvex {

namespace {

using Clock = std::chrono::steady_clock;

const char* const UNDECODABLE = "parça açılamadı";  // as the decoder says it

// One chunk fetch: its attempts, and the body decoded as it arrives so that
// only the decoded bytes (never more than CHUNK_MAX_SIZE) are held.
struct Fetch {
    std::string hash;
    std::size_t length = 0;  // the manifest's length of the chunk; 0 when not known
    GetAttempts tries;
    CURL* easy = nullptr;
    ChunkDecoder decoder;
    char errbuf[CURL_ERROR_SIZE] = {};
    std::uint64_t received = 0;  // compressed bytes of this attempt
    bool pausing = false;
    Clock::time_point resume_at;

    Fetch() = default;
    Fetch(const Fetch&) = delete;
    Fetch& operator=(const Fetch&) = delete;
    ~Fetch() {
        if (easy) curl_easy_cleanup(easy);
    }

    void reset_body() {
        received = 0;
        decoder.reset(length);
    }

    // Returns false when the body must not be read further.
    bool take(const unsigned char* data, std::size_t n) {
        received += n;
        return decoder.take(data, n);
    }

    static size_t write(char* data, size_t, size_t n, void* self) {
        auto* f = static_cast<Fetch*>(self);
        long status = 0;
        curl_easy_getinfo(f->easy, CURLINFO_RESPONSE_CODE, &status);
        if (!status_ok(status)) return CURL_WRITEFUNC_ERROR;  // such a body is not read
        return f->take(reinterpret_cast<const unsigned char*>(data), n) ? n : CURL_WRITEFUNC_ERROR;
    }
};

bool valid_hash_start(const std::string& hash) {
    return hash.size() >= 2 && static_cast<unsigned char>(hash[0]) < 0x80 &&
           static_cast<unsigned char>(hash[1]) < 0x80;
}

struct Batch {
    const SyncClient& client;
    const ChunkMapHandle& map;
    const DownloadCounter& counter;
    const ProgressFn& progress;
    const std::string& label;
    std::uint64_t total;

    CURLM* multi = curl_multi_init();
    std::list<Fetch> active;  // started and not yet ended, running or pausing
    std::optional<Error> first_failure;

    Batch(const SyncClient& c, const ChunkMapHandle& m, const DownloadCounter& k, const ProgressFn& p,
          const std::string& l, std::uint64_t t)
        : client(c), map(m), counter(k), progress(p), label(l), total(t) {
        if (!multi) fatal("http istemcisi kurulamadı");
    }
    ~Batch() {
        for (auto& f : active)
            if (!f.pausing) curl_multi_remove_handle(multi, f.easy);
        active.clear();
        curl_multi_cleanup(multi);
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    void ended(Status outcome) {
        if (!outcome && !first_failure) first_failure = std::move(outcome.error());
    }

    void begin_attempt(Fetch& f) {
        f.reset_body();
        f.pausing = false;
        client.configure(f.easy, f.tries.address, f.errbuf);
        curl_easy_setopt(f.easy, CURLOPT_WRITEFUNCTION, &Fetch::write);
        curl_easy_setopt(f.easy, CURLOPT_WRITEDATA, &f);
        curl_easy_setopt(f.easy, CURLOPT_PRIVATE, &f);
        curl_multi_add_handle(multi, f.easy);
    }

    // Starts `hash`; false when it ended at once (a hash that names no path).
    void start(ChunkRef chunk) {
        if (!valid_hash_start(chunk.h)) {
            ended(fail(fmt::format("geçersiz parça adı: {}", chunk.h)));
            return;
        }
        Fetch& f = active.emplace_back();
        f.hash = std::move(chunk.h);
        f.length = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.n, CHUNK_MAX_SIZE));
        f.tries.address = client.url(chunk_path(f.hash));
        f.easy = curl_easy_init();
        if (!f.easy) fatal("http istemcisi kurulamadı");
        begin_attempt(f);
    }

    Status store(Fetch& f) {
        if (!f.decoder.complete()) return fail(UNDECODABLE, Error("truncated zstd stream"));
        const std::string got = sha256_hex(f.decoder.bytes());
        if (got != f.hash) return fail(fmt::format("parça bozuk indi: {} (gelen {})", f.hash, got));
        std::vector<unsigned char> bytes = f.decoder.release();
        {
            std::lock_guard lock(map->mutex);
            map->chunks.insert_or_assign(f.hash, std::move(bytes));
        }
        const std::uint64_t c = counter->fetch_add(f.received) + f.received;
        progress(Progress{"patch", label, std::min(c, total), total});
        return {};
    }

    // The transfer of `f` finished; true when the fetch has ended.
    bool transfer_done(Fetch& f, CURLcode code) {
        curl_multi_remove_handle(multi, f.easy);
        if (f.decoder.refused) {
            ended(fail(std::move(*f.decoder.refused)));
            return true;
        }
        long status = 0;
        curl_easy_getinfo(f.easy, CURLINFO_RESPONSE_CODE, &status);
        const std::string detail = f.errbuf[0] ? std::string(f.errbuf) : std::string(curl_easy_strerror(code));
        Error error;
        switch (f.tries.judge(code, status, detail, &error)) {
            case GetAttempts::Next::done: ended(store(f)); return true;
            case GetAttempts::Next::fail: ended(fail(std::move(error))); return true;
            case GetAttempts::Next::pause: break;
        }
        f.reset_body();
        f.pausing = true;
        f.resume_at = Clock::now() + std::chrono::milliseconds(f.tries.pause_ms());
        return false;
    }

    Status run(std::vector<ChunkRef>& hashes) {
        std::size_t next = 0;
        auto fill = [&] {
            while (active.size() < CHUNK_CONCURRENCY && next < hashes.size()) start(std::move(hashes[next++]));
        };
        fill();
        while (!active.empty()) {
            int running = 0;
            curl_multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Fetch* f = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&f));
                const CURLcode code = msg->data.result;
                if (transfer_done(*f, code)) active.remove_if([f](const Fetch& x) { return &x == f; });
            }
            const auto now = Clock::now();
            for (auto it = active.begin(); it != active.end();) {
                if (it->pausing && it->resume_at <= now) {
                    Error error;
                    if (!it->tries.next_attempt(&error)) {
                        ended(fail(std::move(error)));
                        it = active.erase(it);
                        continue;
                    }
                    begin_attempt(*it);
                }
                ++it;
            }
            fill();
            if (active.empty()) break;
            // Sleep until curl has work or the earliest pause is over.
            long wait_ms = 1000;
            for (const auto& f : active) {
                if (!f.pausing) continue;
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(f.resume_at - Clock::now()).count() + 1;
                wait_ms = std::clamp<long>(left, 0, wait_ms);
            }
            long curl_ms = -1;
            curl_multi_timeout(multi, &curl_ms);
            if (curl_ms >= 0) wait_ms = std::min(wait_ms, curl_ms);
            if (wait_ms > 0) curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait_ms), nullptr);
        }
        if (first_failure) return fail(std::move(*first_failure));
        return {};
    }
};

}  // namespace

Status download_chunks(const SyncClient& client, std::vector<ChunkRef> chunks, const ChunkMapHandle& map,
                       const DownloadCounter& counter, const ProgressFn& progress, const std::string& label,
                       std::uint64_t total) {
    if (chunks.empty()) return {};
    Batch batch(client, map, counter, progress, label, total);
    return batch.run(chunks);
}

Status download_chunks(const SyncClient& client, std::vector<std::string> hashes, const ChunkMapHandle& map,
                       const DownloadCounter& counter, const ProgressFn& progress, const std::string& label,
                       std::uint64_t total) {
    std::vector<ChunkRef> chunks;
    chunks.reserve(hashes.size());
    for (std::string& h : hashes) chunks.push_back({std::move(h), 0, 0});
    return download_chunks(client, std::move(chunks), map, counter, progress, label, total);
}

Status fetch_chunk(const SyncClient& client, std::string hash, const ChunkMapHandle& map,
                   const DownloadCounter& counter, const ProgressFn& progress, const std::string& label,
                   std::uint64_t total) {
    std::vector<std::string> one;
    one.push_back(std::move(hash));
    return download_chunks(client, std::move(one), map, counter, progress, label, total);
}

}  // namespace tarvex
