#pragma once
// SHA-256 over bytes that arrive in pieces, and over a file read in blocks:
// large data files and archives are hashed without being held whole.
#include <filesystem>
#include <memory>
#include <optional>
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

// The hex digest of the file's content; none when it cannot be opened or read
// (a folder, a missing file, a read error).
std::optional<std::string> sha256_file_hex(const std::filesystem::path& path);
// The same for a file open for reading, from its current offset; `fd` stays the caller's.
std::optional<std::string> sha256_fd_hex(int fd);

}  // namespace tarvex
