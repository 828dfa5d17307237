#include "sync/repair.hpp"

#include <cerrno>
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "base/hex.hpp"
#include "platform/file_hash.hpp"
#include "base/parallel.hpp"
#include "lib/paths.hpp"
#include "platform/beneath.hpp"
#include "platform/file_read.hpp"
#include "lib/launcher.hpp"
#include "sync/patch_mode.hpp"
#include "sync/pending_update.hpp"
#include "sync/update_run.hpp"

namespace tarvex {

bool verify(const PatchFile& file, const platform::BeneathRoot& client) {
    const std::filesystem::path target = join_manifest_path(client.path, file.path);
    // Only a file of the client folder itself counts: one reached through a
    // link (into the player's installation, for one) is not installed.
    auto fd = platform::open_file_beneath(client, target.lexically_relative(client.path), O_RDONLY | O_NONBLOCK);
    if (!fd) return false;
    // A FIFO or another special file is no installed file (and is not read).
    if (!platform::keep_if_regular(fd->get(), "")) return false;
    // Hashed as it is read: the same digest as of the whole content, without
    // holding a large data file in memory.
    const auto got = platform::sha256_fd_hex(fd->get());
    return got && *got == file.sha256;
}

Result<std::uint64_t> repair(Launcher& launcher, const ProgressFn& progress) {
    // The release's client ends with this statement; the run below makes its own.
    // Refused before anything is fetched or forgotten, as the update run does.
    TRY(launcher.check_folders_apart());
    Manifest manifest = TRY(fetch_release(launcher)).manifest;
    TRY(check_own_dirs(launcher.dir));
    if (const auto uo = launcher.uo_dir()) manifest = apply_patch_mode(launcher, std::move(manifest), *uo);

    // Beneath the data folder as the run opened it, no link followed; with
    // no client folder there, nothing is installed.
    const auto client = platform::open_root_beneath(launcher.dir, "client");
    const std::uint64_t n = manifest.patch.size();
    // The files are hashed on several cores ahead of the reports, which this
    // thread still makes one by one, in manifest order, as each verdict comes.
    std::vector<char> sound(n, 0), decided(n, 0);
    std::mutex mutex;
    std::condition_variable verdict;
    std::jthread checker([&] {
        parallel_for(n, [&](std::size_t i) {
            const bool ok = client && verify(manifest.patch[i], *client);
            {
                std::lock_guard lock(mutex);
                sound[i] = ok;
                decided[i] = 1;
            }
            verdict.notify_all();
        });
    });
    std::uint64_t bad = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        const PatchFile& file = manifest.patch[i];
        progress({"patch", fmt::format("Denetleniyor: {}", file.path), i, n});
        bool ok = false;
        {
            std::unique_lock lock(mutex);
            verdict.wait(lock, [&] { return decided[i] != 0; });
            ok = sound[i] != 0;
        }
        if (!ok) {
            launcher.state.files.erase(file.path);
            ++bad;
        }
    }
    checker.join();
    launcher.state.base_from.clear();
    TRY(launcher.save());
    TRY(run_update(launcher, progress));
    return bad;
}

}  // namespace tarvex
