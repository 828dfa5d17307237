/*
 * Makes filler bytes from a seed with three generators: a linear congruential one, splitmix64 and
 * a masked Mersenne Twister. No state outlives a call, so equal arguments give equal bytes.
 */
#include "support/pseudo_random.hpp"

#include <random>

namespace tarvex::testing {

namespace {

// Each 64-bit draw yields up to eight bytes, lowest first, cut to 0..63: 0xC5 becomes 0x05. With n
// = 10 the second draw fills only two bytes.
template <class Bytes>
Bytes small_alphabet(std::size_t n, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    Bytes out(n, 0);
    for (std::size_t i = 0; i < n; i += 8) {
        std::uint64_t v = rng();
        for (std::size_t k = 0; k < 8 && i + k < n; ++k, v >>= 8)
            out[i + k] = static_cast<typename Bytes::value_type>(v & 0x3F);
    }
    return out;
}

}  // namespace

std::string pseudo_random(std::size_t n, std::uint64_t seed) {
    std::string out(n, '\0');
    std::uint64_t x = seed;
    for (auto& c : out) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        c = static_cast<char>(x >> 56);
    }
    return out;
}

std::vector<unsigned char> random_bytes(std::size_t n, std::uint64_t seed) {
    const std::string s = pseudo_random(n, seed);
    return {s.begin(), s.end()};
}

std::string splitmix_bytes(std::size_t n, std::uint64_t seed) {
    std::string out(n, '\0');
    std::uint64_t x = seed;
    for (auto& c : out) {
        x += 0x9E3779B97F4A7C15ULL;
        // The mixing works on a copy; x itself advances only by the fixed step.
        std::uint64_t z = x;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        c = static_cast<char>(z ^ (z >> 31));
    }
    return out;
}

std::string game_data(std::size_t n, std::uint64_t seed) { return small_alphabet<std::string>(n, seed); }

std::vector<unsigned char> game_data_bytes(std::size_t n, std::uint64_t seed) {
    return small_alphabet<std::vector<unsigned char>>(n, seed);
}

}  // namespace tarvex::testing
