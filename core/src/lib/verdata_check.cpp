/*
 * Checks files one by one against their expected size and digest, stopping at the first that
 * fails; the cheap size test comes before any hashing.
 */
#include "lib/verdata_check.hpp"

#include <optional>

#include "base/hex.hpp"
#include "platform/file_hash.hpp"
#include "base/ascii_case.hpp"
#include "lib/uo_files.hpp"
#include "platform/file_info.hpp"
#include "platform/path_text.hpp"

namespace tarvex {

bool verdata_requirements_met(const std::filesystem::path& uo_dir, const std::vector<FileFp>& requires_,
                              std::map<std::string, FpCacheEntry>& cache) {
    // With no requirements the loop would pass without checking anything, so an empty list is
    // refused here.
    if (requires_.empty()) return false;
    for (const auto& fp : requires_) {
        auto found = find_uo_file(uo_dir, fp.path);
        if (!found) return false;
        auto info = platform::file_info(*found);
        if (!info || info->size != fp.size) return false;

        std::string key = platform::path_text(*found);
        std::string digest;
        auto cached = cache.find(key);
        // Both size and mtime must match; otherwise the file is hashed again.
        if (cached != cache.end() && cached->second.size == info->size && cached->second.mtime == info->mtime) {
            digest = cached->second.sha256;
        } else {
            auto hashed = platform::sha256_file_hex(*found);
            if (!hashed) return false;
            digest = *hashed;
            // Stored even if the digest turns out wrong, so an unchanged mismatching file is not
            // hashed again at the next call.
            cache.insert_or_assign(std::move(key), FpCacheEntry{info->size, info->mtime, digest});
        }
        if (!ascii_iequals(digest, fp.sha256)) return false;
    }
    return true;
}

}  // namespace tarvex
