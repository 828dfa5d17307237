#include "lib/verdata_check.hpp"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <openssl/evp.h>
#include <unistd.h>
#include <vector>

#include "chunk/hex.hpp"
#include "lib/ascii_case.hpp"
#include "lib/uo_files.hpp"
#include "platform/file_info.hpp"
#include "platform/path_text.hpp"

namespace tarvex {

namespace {

// Streams the file through SHA-256; data files can be large, so it is never
// held in memory whole.
std::optional<std::string> hash_file(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
    std::vector<unsigned char> buf(1 << 20);
    while (ok) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        ok = EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<std::size_t>(n)) == 1;
    }
    ::close(fd);
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!ok || EVP_DigestFinal_ex(ctx.get(), md, &len) != 1) return std::nullopt;
    return hex_digest(std::span(md, len));
}

}  // namespace

bool verdata_requirements_met(const std::filesystem::path& uo_dir, const std::vector<FileFp>& requires_,
                              std::map<std::string, FpCacheEntry>& cache) {
    if (requires_.empty()) return false;
    for (const auto& fp : requires_) {
        auto found = find_uo_file(uo_dir, fp.path);
        if (!found) return false;
        auto info = platform::file_info(*found);
        if (!info || info->size != fp.size) return false;

        std::string key = platform::path_text(*found);
        std::string digest;
        auto cached = cache.find(key);
        if (cached != cache.end() && cached->second.size == info->size && cached->second.mtime == info->mtime) {
            digest = cached->second.sha256;
        } else {
            auto hashed = hash_file(*found);
            if (!hashed) return false;
            digest = *hashed;
            cache.insert_or_assign(std::move(key), FpCacheEntry{info->size, info->mtime, digest});
        }
        if (!ascii_iequals(digest, fp.sha256)) return false;
    }
    return true;
}

}  // namespace tarvex
