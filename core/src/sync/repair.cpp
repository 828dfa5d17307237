#include "sync/repair.hpp"

#include <cerrno>
#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <vector>

#include "chunk/hex.hpp"
#include "lib/paths.hpp"
#include "sync/manifest_fetch.hpp"
#include "sync/patch_mode.hpp"
#include "sync/sync_client.hpp"
#include "sync/update_run.hpp"

namespace tarvex {

bool PatchFile::verify(const std::filesystem::path& client_dir) const {
    const std::filesystem::path target = join_manifest_path(client_dir, path);
    // Hashed as it is read: the same digest as of the whole content, without
    // holding a large data file in memory.
    const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = ctx != nullptr && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
    std::vector<unsigned char> buf(1 << 20);
    while (ok) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;  // a folder, or a read error
        } else if (n == 0) {
            break;
        } else {
            EVP_DigestUpdate(ctx, buf.data(), static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    std::string got;
    if (ok) {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        EVP_DigestFinal_ex(ctx, out, &len);
        got = hex_digest(std::span<const unsigned char>(out, len));
    }
    EVP_MD_CTX_free(ctx);
    return ok && got == sha256;
}

Result<std::uint64_t> Launcher::repair(const ProgressFn& progress) {
    Manifest manifest;
    {
        const SyncClient client = SyncClient::new_(*this);
        auto fetched = fetch_manifest(client, channel());
        if (!fetched) return fail(fetched.error());
        manifest = std::move(*fetched);
    }
    if (const auto uo = uo_dir()) manifest = apply_patch_mode(*this, std::move(manifest), *uo);

    const std::filesystem::path client_dir = paths.client_dir();
    const std::uint64_t n = manifest.patch.size();
    std::uint64_t bad = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        const PatchFile& file = manifest.patch[i];
        progress({"patch", fmt::format("Denetleniyor: {}", file.path), i, n});
        if (!file.verify(client_dir)) {
            state.files.erase(file.path);
            ++bad;
        }
    }
    state.base_from.clear();
    if (auto saved = save(); !saved) return fail(saved.error());
    if (auto synced = sync(progress); !synced) return fail(synced.error());
    return bad;
}

}  // namespace tarvex
