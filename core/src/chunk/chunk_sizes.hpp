#pragma once
// The content-defined chunk sizes shared by the chunker and the downloads.
#include <cstddef>

namespace tarvex {

inline constexpr std::size_t CHUNK_MIN_SIZE = 262144;   // 256 KiB
inline constexpr std::size_t CHUNK_AVG_SIZE = 1048576;  // 1 MiB
inline constexpr std::size_t CHUNK_MAX_SIZE = 4194304;  // 4 MiB

}  // namespace tarvex
