#pragma once
// Fixed file-name rules of the client folder: which UOP file supersedes a
// patched MUL file, and which files belong to map 1 (kept out of the folder).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/beneath.hpp"

namespace tarvex {

// The lower-case UOP name that supersedes `name` ("art.mul" -> "artlegacymul.uop").
std::optional<std::string> uop_for_mul(std::string_view name);

// A single file name of a map, statics or difference file of map 1.
bool is_map1_file(std::string_view name);

// Removes the map-1 files from the top level of the client folder as the run
// opened it (never through a link in its place: the player's installation
// must not lose its map-1 files); never fails.
std::uint64_t remove_map1_files(const platform::BeneathRoot& client);

}  // namespace tarvex
