/*
 * Formats a chunk's path: hash "ab12" gives "chunks/ab/ab12.zst".
 */
#include "chunk/chunk_path.hpp"

#include <fmt/format.h>

namespace tarvex {

std::string chunk_path(std::string_view hash) { return fmt::format("chunks/{}/{}.zst", hash.substr(0, 2), hash); }

}  // namespace tarvex
