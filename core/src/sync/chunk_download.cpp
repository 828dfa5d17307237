#include "sync/chunk_download.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <span>

#include "chunk/chunk_decoder.hpp"
#include "chunk/chunk_path.hpp"
#include "base/hex.hpp"

namespace tarvex {

namespace {

const char* const UNDECODABLE = "parça açılamadı";  // as the decoder says it

// One chunk fetch: its attempts, and the body decoded as it arrives so that
// only the decoded bytes (never more than the chunk's length in the manifest,
// or CHUNK_MAX_SIZE where that is less or not known) are held.
struct Fetch {
    std::string hash;
    std::size_t length = 0;  // the manifest's length of the chunk; 0 when not known
    GetAttempts tries;
    platform::HttpRequest request;
    ChunkDecoder decoder;
    std::uint64_t received = 0;  // compressed bytes of this attempt
    bool started = false;

    Fetch() = default;
    Fetch(const Fetch&) = delete;
    Fetch& operator=(const Fetch&) = delete;

    void reset_body() {
        received = 0;
        decoder.reset(length);
    }

    // Returns false when the body must not be read further.
    bool take(long status, std::span<const unsigned char> piece) {
        if (!status_ok(status)) return false;  // such a body is not read
        received += piece.size();
        return decoder.take(piece.data(), piece.size());
    }
};

bool valid_hash_start(const std::string& hash) {
    return hash.size() >= 2 && static_cast<unsigned char>(hash[0]) < 0x80 && static_cast<unsigned char>(hash[1]) < 0x80;
}

struct Batch {
    const SyncClient& client;
    const ChunkMapHandle& map;
    const DownloadCounter& counter;
    const ProgressFn& progress;
    const std::string& label;
    std::uint64_t total;
    platform::HttpStop* stop;

    std::vector<ChunkRef>& chunks;
    std::vector<std::unique_ptr<Fetch>> fetches;  // by job; present while the fetch runs
    std::optional<Error> first_failure;

    void ended(std::size_t job, Status outcome) {
        fetches[job].reset();
        if (!outcome && !first_failure) first_failure = std::move(outcome.error());
    }

    // The request of the job's next attempt; null when the fetch has ended.
    const platform::HttpRequest* attempt(std::size_t job) {
        if (!fetches[job]) {
            ChunkRef& chunk = chunks[job];
            if (!valid_hash_start(chunk.h)) {
                ended(job, fail(fmt::format("geçersiz parça adı: {}", chunk.h)));
                return nullptr;
            }
            auto f = std::make_unique<Fetch>();
            f->hash = std::move(chunk.h);
            f->length =
                static_cast<std::size_t>(std::min<std::uint64_t>(chunk.n, std::numeric_limits<std::size_t>::max() - 1));
            f->tries.address = client.url(chunk_path(f->hash));
            f->request = client.request(f->tries.address);
            Fetch* raw = f.get();
            f->request.on_body = [raw](long status, std::span<const unsigned char> piece) {
                return raw->take(status, piece);
            };
            fetches[job] = std::move(f);
        } else if (auto next = fetches[job]->tries.next_attempt(); !next) {
            ended(job, std::move(next));
            return nullptr;
        }
        Fetch& f = *fetches[job];
        f.reset_body();
        return &f.request;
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

    // An attempt of `job` finished: the pause before the next one, or none
    // when the fetch has ended.
    std::optional<std::chrono::milliseconds> finished(std::size_t job, const platform::HttpOutcome& outcome) {
        Fetch& f = *fetches[job];
        if (f.decoder.refused) {
            ended(job, fail(std::move(*f.decoder.refused)));
            return std::nullopt;
        }
        auto next = f.tries.judge(outcome);
        if (!next) {
            ended(job, fail(std::move(next).error()));
            return std::nullopt;
        }
        if (*next == GetAttempts::Next::done) {
            ended(job, store(f));
            return std::nullopt;
        }
        f.reset_body();
        return std::chrono::milliseconds(f.tries.pause_ms());
    }

    Status run() {
        fetches.resize(chunks.size());
        platform::HttpBatch batch;
        batch.jobs = chunks.size();
        batch.in_flight = CHUNK_CONCURRENCY;
        batch.attempt = [this](std::size_t job) { return attempt(job); };
        batch.finished = [this](std::size_t job, const platform::HttpOutcome& outcome) {
            return finished(job, outcome);
        };
        batch.stop = stop;
        if (!platform::http_run_batch(batch)) fatal("http istemcisi kurulamadı");
        if (first_failure) return fail(std::move(*first_failure));
        if (stop && stop->asked) return fail(DOWNLOAD_STOPPED);
        return {};
    }
};

}  // namespace

Status download_chunks(const SyncClient& client, std::vector<ChunkRef> chunks, const ChunkMapHandle& map,
                       const DownloadCounter& counter, const ProgressFn& progress, const std::string& label,
                       std::uint64_t total, platform::HttpStop* stop) {
    if (chunks.empty()) return {};
    Batch batch{client, map, counter, progress, label, total, stop, chunks, {}, {}};
    return batch.run();
}

}  // namespace tarvex
