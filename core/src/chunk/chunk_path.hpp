#pragma once
// Where a chunk file lies on the update server.
#include <string>
#include <string_view>

namespace tarvex {

// "chunks/<first two characters>/<hash>.zst"; the hash is used as given.
std::string chunk_path(std::string_view hash);

}  // namespace tarvex
