#include "chunk/chunk_index.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "chunk/fastcdc.hpp"
#include "base/hex.hpp"
#include "base/parallel.hpp"

namespace tarvex {

std::vector<ChunkLoc> chunk_cuts(std::span<const unsigned char> data) {
    std::vector<ChunkLoc> cuts;
    cuts.reserve(data.size() / CHUNK_AVG_SIZE + 1);
    for (std::size_t offset = 0; offset < data.size();) {
        const std::size_t len = fastcdc_cut(data.subspan(offset));
        cuts.push_back({offset, len});
        offset += len;
    }
    return cuts;
}

namespace {

// The cut search runs on the calling thread while helpers hash every chunk
// as soon as its end is known: the index then takes about as long as the
// cut search alone, which is several times faster than SHA-256.
struct Pipeline {
    std::span<const unsigned char> data;
    std::vector<ChunkLoc> cuts;  // sized up front: never moves while helpers read it
    std::vector<std::string> hashes;
    std::mutex mutex;
    std::condition_variable cut_found;
    std::size_t published = 0;  // cuts[0, published) may be hashed
    bool finished = false;
    std::atomic<std::size_t> next{0};

    explicit Pipeline(std::span<const unsigned char> d) : data(d) {
        // Every chunk but the last is at least the minimum size.
        const std::size_t most = d.size() / CHUNK_MIN_SIZE + 1;
        cuts.resize(most);
        hashes.resize(most);
    }

    void hash_chunks() {
        for (;;) {
            const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
            {
                std::unique_lock lock(mutex);
                cut_found.wait(lock, [&] { return i < published || finished; });
                if (i >= published) return;
            }
            hashes[i] = sha256_hex(data.subspan(cuts[i].offset, cuts[i].length));
        }
    }

    void cut() {
        for (std::size_t offset = 0; offset < data.size();) {
            const std::size_t len = fastcdc_cut(data.subspan(offset));
            {
                std::lock_guard lock(mutex);
                cuts[published++] = {offset, len};
            }
            cut_found.notify_one();
            offset += len;
        }
        {
            std::lock_guard lock(mutex);
            finished = true;
        }
        cut_found.notify_all();
    }
};

}  // namespace

ChunkIndex chunk_index(std::span<const unsigned char> data) { return chunk_index(data, hash_threads()); }

ChunkIndex chunk_index(std::span<const unsigned char> data, std::size_t threads) {
    ChunkIndex index;
    if (data.size() <= CHUNK_MAX_SIZE || threads <= 1) {
        // A chunk or a few: not worth a thread.
        for (const ChunkLoc& c : chunk_cuts(data)) index.emplace(sha256_hex(data.subspan(c.offset, c.length)), c);
        return index;
    }
    Pipeline p(data);
    {
        const std::size_t helpers = threads - 1;
        std::vector<std::jthread> threads;
        threads.reserve(helpers);
        for (std::size_t k = 0; k < helpers; ++k) threads.emplace_back([&p] { p.hash_chunks(); });
        p.cut();
        // The caller helps with what is left once the cuts are known.
        p.hash_chunks();
    }
    index.reserve(p.published);
    // In file order, and emplace keeps the earlier entry: the first occurrence wins.
    for (std::size_t i = 0; i < p.published; ++i) index.emplace(std::move(p.hashes[i]), p.cuts[i]);
    return index;
}

}  // namespace tarvex
