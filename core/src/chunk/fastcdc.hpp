#pragma once
// Content-defined chunk boundaries (FastCDC, 2020 variant: normalised
// chunking, level 1, two bytes per step). The cut points must match the
// update server's chunker exactly, or no local chunk is ever reused.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "chunk/chunk_sizes.hpp"

namespace tarvex {

inline constexpr std::uint64_t MASK_S = 0x0000D91767537000ULL;  // before the average
inline constexpr std::uint64_t MASK_L = 0x0000D91707537000ULL;  // after the average
inline constexpr std::uint64_t MASK_S_LS = MASK_S << 1;
inline constexpr std::uint64_t MASK_L_LS = MASK_L << 1;

struct GearTables {
    std::array<std::uint64_t, 256> gear;     // MD5 of 64 bytes of value b, first 8 bytes big-endian
    std::array<std::uint64_t, 256> gear_ls;  // gear << 1
};

// Built once, on first use.
const GearTables& gear_tables();

// Length of the chunk that starts at the beginning of `rest`.
std::size_t fastcdc_cut(std::span<const unsigned char> rest);

}  // namespace tarvex
