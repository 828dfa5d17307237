#pragma once
// SHA-256 over bytes that arrive in pieces: large data files and archives are
// hashed without being held whole (the file side is platform/file_hash.hpp).
#include <memory>
#include <span>
#include <string>

struct evp_md_ctx_st;

namespace tarvex {

struct Sha256Stream {
    std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st*)> ctx;

    Sha256Stream();
    void update(std::span<const unsigned char> bytes);
    // The lower-case hex digest of everything given so far; call once.
    std::string hex();
};

}  // namespace tarvex
