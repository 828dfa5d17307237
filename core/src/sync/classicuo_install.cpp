#include "sync/classicuo_install.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <memory>
#include <string_view>
#include <system_error>

#include "base/hex.hpp"
#include "base/sha256_stream.hpp"
#include "sync/classicuo_exe.hpp"
#include "lib/launcher.hpp"
#include "lib/state.hpp"
#include "platform/file_read.hpp"
#include "platform/file_write.hpp"
#include "platform/path_text.hpp"
#include "platform/fresh_file.hpp"
#include "sync/sync_client.hpp"
#include "sync/zip_extract.hpp"

namespace tarvex {

namespace {

// A new file in the open ClassicUO folder: a link planted at the name is
// removed, never written through.
Result<platform::UniqueFd> open_archive(const platform::BeneathRoot& dir) {
    return platform::create_fresh_file_at(dir.fd.get(), CLIENT_DOWNLOAD_NAME,
                                          platform::path_text(dir.path / CLIENT_DOWNLOAD_NAME));
}

}  // namespace

Result<Artifact> pick_artifact(const Manifest& manifest) {
    const auto it = manifest.classicuo.platforms.find(CLIENT_PLATFORM);
    if (it == manifest.classicuo.platforms.end())
        return fail(fmt::format("Bu yayında {} için istemci derlemesi yok", CLIENT_PLATFORM));
    return it->second;
}

Result<std::filesystem::path> ensure_classicuo(Launcher& launcher, const Manifest& manifest, const SyncClient& client,
                                               const ProgressFn& progress, const platform::BeneathRoot& dir) {
    const Artifact artifact = TRY(pick_artifact(manifest));
    const int dir_fd = dir.fd.get();
    if (auto exe = find_classicuo_exe_at(dir_fd, dir.path); exe && launcher.state.cuo_sha == artifact.sha256)
        return *exe;

    const std::string& shard = manifest.shard.name;
    progress({"client", fmt::format("{} istemcisi indiriliyor", shard), 0, artifact.size});

    platform::UniqueFd file;
    Sha256Stream digest;
    std::uint64_t received = 0;
    const std::string piece_label = fmt::format("{} istemcisi", shard);
    // The file is made only once the server has answered, so a refused
    // request leaves no archive behind.
    const auto write_piece = [&](std::span<const unsigned char> piece) -> Status {
        if (!file) file = TRY(open_archive(dir));
        digest.update(piece);
        const std::string_view bytes(reinterpret_cast<const char*>(piece.data()), piece.size());
        TRY(platform::write_all(file.get(), bytes));
        received += piece.size();
        progress({"client", piece_label, received, std::max(artifact.size, received)});
        return {};
    };
    TRY(client.stream_get(client.url(artifact.url), write_piece));
    if (!file) file = TRY(open_archive(dir));
    TRY(platform::close_written(std::move(file)));

    const std::string got = digest.hex();
    if (got != artifact.sha256) {
        platform::remove_at(dir_fd, CLIENT_DOWNLOAD_NAME);
        return fail(fmt::format("İstemci arşivi bozuk indi ({}, beklenen {}, çıkan {})", manifest.classicuo.version,
                                artifact.sha256, got));
    }
    progress({"client", fmt::format("{} istemcisi açılıyor", shard), artifact.size, artifact.size});
    // The unpacking replaces files of the installed release: state.json stops
    // vouching for that release first, so an install cut short is never taken
    // for it (a later manifest may name it again). Nothing else of the run
    // reaches the disk before its final save.
    launcher.state.cuo_sha.clear();
    launcher.state.cuo_version.clear();
    const auto forget_release = [](State& on_disk) {
        const bool held = !on_disk.cuo_sha.empty() || !on_disk.cuo_version.empty();
        on_disk.cuo_sha.clear();
        on_disk.cuo_version.clear();
        return held;
    };
    TRY(forget_on_disk(launcher.dir, forget_release));
    {
        const std::string shown = platform::path_text(dir.path / CLIENT_DOWNLOAD_NAME);
        const platform::UniqueFd archive =
            TRY(platform::open_regular_at(dir_fd, CLIENT_DOWNLOAD_NAME, platform::LastLink::refuse, shown));
        TRY(extract_zip(archive.get(), dir));
    }
    platform::remove_at(dir_fd, CLIENT_DOWNLOAD_NAME);
    launcher.state.cuo_version = manifest.classicuo.version;
    launcher.state.cuo_sha = artifact.sha256;
    auto exe = find_classicuo_exe_at(dir_fd, dir.path);
    if (!exe) return fail("İstemci arşivinde çalıştırılabilir dosya bulunamadı");
    return *exe;
}

}  // namespace tarvex
