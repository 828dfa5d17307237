#pragma once
// Runs independent pieces of work (chunk hashes, file digests) on several
// cores with plain threads; the caller's thread takes part and every piece
// has ended when the call returns.
#include <cstddef>
#include <functional>

namespace tarvex {

// Threads that hashing work may use at once, the caller's included.
std::size_t hash_threads();

// Calls body(i) for every i in [0, n), at most `threads` at a time, in no
// particular order. body must not throw.
void parallel_for(std::size_t n, std::size_t threads, const std::function<void(std::size_t)>& body);

inline void parallel_for(std::size_t n, const std::function<void(std::size_t)>& body) {
    parallel_for(n, hash_threads(), body);
}

}  // namespace tarvex
