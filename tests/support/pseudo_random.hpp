#pragma once
// Repeatable filler for test files: the same seed gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvex::testing {

std::string pseudo_random(std::size_t n, std::uint64_t seed);
std::vector<unsigned char> random_bytes(std::size_t n, std::uint64_t seed);
// The same from splitmix64, whose bytes vary more from seed to seed.
std::string splitmix_bytes(std::size_t n, std::uint64_t seed);
// Compressible like game data: random bytes from a small alphabet.
std::string game_data(std::size_t n, std::uint64_t seed);
std::vector<unsigned char> game_data_bytes(std::size_t n, std::uint64_t seed);

}  // namespace tarvex::testing
