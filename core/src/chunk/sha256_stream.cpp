/*
 * Hashes through one OpenSSL digest context that lives as long as its stream object. The path
 * version opens the file and hands the descriptor to the descriptor version, which feeds it block
 * by block into a stream. A digest failure is fatal, while a file that fails to open or read gives
 * no value.
 */
#include "chunk/sha256_stream.hpp"

#include <cerrno>
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <vector>

#include "chunk/hex.hpp"
#include "lib/error.hpp"

namespace tarvex {

Sha256Stream::Sha256Stream() : ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) fatal("SHA-256 başlatılamadı");
}

void Sha256Stream::update(std::span<const unsigned char> bytes) {
    if (EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1) fatal("SHA-256 hesaplanamadı");
}

std::string Sha256Stream::hex() {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx.get(), md, &len) != 1) fatal("SHA-256 hesaplanamadı");
    return hex_digest(std::span(md, len));
}

std::optional<std::string> sha256_file_hex(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    auto digest = sha256_fd_hex(fd);
    ::close(fd);
    return digest;
}

std::optional<std::string> sha256_fd_hex(int fd) {
    Sha256Stream sha;
    std::vector<unsigned char> buf(1 << 20);
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        // A folder opens read-only without error and fails only here, with EISDIR.
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        // A read may fill only part of the buffer, so just n bytes count.
        sha.update(std::span(buf.data(), static_cast<std::size_t>(n)));
    }
    return sha.hex();
}

}  // namespace tarvex
