#include "sync/classicuo_install.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fmt/format.h>
#include <memory>
#include <system_error>
#include <unistd.h>

#include "chunk/hex.hpp"
#include "chunk/sha256_stream.hpp"
#include "launch/classicuo_exe.hpp"
#include "lib/launcher.hpp"
#include "lib/state.hpp"
#include "platform/temp_file.hpp"
#include "sync/sync_client.hpp"
#include "sync/zip_extract.hpp"

namespace tarvex {

namespace {

std::string sys_text(int err) { return std::generic_category().message(err); }

struct ArchiveFile {
    int fd = -1;
    ArchiveFile() = default;
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;
    ~ArchiveFile() {
        if (fd >= 0) ::close(fd);
    }
    Status open(const std::filesystem::path& dir, const std::filesystem::path& path) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) return fail(ec.message());
        // A new file: a link planted at the name is removed, never written through.
        auto created = platform::create_temp_file(path);
        if (!created) return fail(created.error());
        fd = created->release();
        return {};
    }
    Status write_all(std::span<const unsigned char> bytes) {
        const unsigned char* p = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, p, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                return fail(sys_text(errno));
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        return {};
    }
    Status close() {
        const int f = fd;
        fd = -1;
        if (::close(f) != 0) return fail(sys_text(errno));
        return {};
    }
};

}  // namespace

Result<Artifact> pick_artifact(const Manifest& manifest) {
    const auto it = manifest.classicuo.platforms.find(CLIENT_PLATFORM);
    if (it == manifest.classicuo.platforms.end())
        return fail(fmt::format("Bu yayında {} için istemci derlemesi yok", CLIENT_PLATFORM));
    return it->second;
}

Result<std::filesystem::path> ensure_classicuo(Launcher& launcher, const Manifest& manifest, const SyncClient& client,
                                               const ProgressFn& progress) {
    auto artifact = pick_artifact(manifest);
    if (!artifact) return fail(artifact.error());
    const std::filesystem::path dir = launcher.paths.classicuo_dir();
    if (auto exe = find_classicuo_exe(dir); exe && launcher.state.cuo_sha == artifact->sha256) return *exe;

    const std::string& shard = manifest.shard.name;
    progress({"client", fmt::format("{} istemcisi indiriliyor", shard), 0, artifact->size});

    const std::filesystem::path archive = dir / CLIENT_DOWNLOAD_NAME;
    ArchiveFile file;
    Sha256Stream digest;
    std::uint64_t received = 0;
    const std::string piece_label = fmt::format("{} istemcisi", shard);
    // The file is made only once the server has answered, so a refused
    // request leaves no archive behind.
    auto streamed = client.stream_get(client.url(artifact->url), [&](std::span<const unsigned char> piece) -> Status {
        if (file.fd < 0)
            if (auto opened = file.open(dir, archive); !opened) return opened;
        digest.update(piece);
        if (auto written = file.write_all(piece); !written) return written;
        received += piece.size();
        progress({"client", piece_label, received, std::max(artifact->size, received)});
        return {};
    });
    if (!streamed) return fail(streamed.error());
    if (file.fd < 0)
        if (auto opened = file.open(dir, archive); !opened) return fail(opened.error());
    if (auto closed = file.close(); !closed) return fail(closed.error());

    const std::string got = digest.hex();
    if (got != artifact->sha256) {
        ::unlink(archive.c_str());
        return fail(fmt::format("İstemci arşivi bozuk indi ({}, beklenen {}, çıkan {})", manifest.classicuo.version,
                                artifact->sha256, got));
    }
    progress({"client", fmt::format("{} istemcisi açılıyor", shard), artifact->size, artifact->size});
    // The unpacking replaces files of the installed release: state.json stops
    // vouching for that release first, so an install cut short is never taken
    // for it (a later manifest may name it again).
    if (!launcher.state.cuo_sha.empty() || !launcher.state.cuo_version.empty()) {
        launcher.state.cuo_sha.clear();
        launcher.state.cuo_version.clear();
        if (auto saved = save_state(launcher.state, launcher.paths.state_path()); !saved) return fail(saved.error());
    }
    if (auto unpacked = extract_zip(archive, dir); !unpacked) return fail(unpacked.error());
    ::unlink(archive.c_str());
    launcher.state.cuo_version = manifest.classicuo.version;
    launcher.state.cuo_sha = artifact->sha256;
    auto exe = find_classicuo_exe(dir);
    if (!exe) return fail("İstemci arşivinde çalıştırılabilir dosya bulunamadı");
    return *exe;
}

}  // namespace tarvex
