#include "launch/game_start.hpp"

#include <cstdio>
#include <cstring>
#include <fmt/format.h>
#include <system_error>
#include <thread>

#include "launch/shard_icon.hpp"
#include "launch/window_icon.hpp"
#include "platform/env.hpp"
#include "platform/file_read.hpp"
#include "platform/file_write.hpp"
#include "platform/path_text.hpp"
#include "platform/spawn.hpp"
#include "platform/temp_file.hpp"
#include "platform/unique_fd.hpp"

namespace tarvex {
namespace fs = std::filesystem;
namespace {

using platform::UniqueFd;

// A new file, so a link planted at the icon's name is never written through.
bool write_icon_file(const fs::path& path) {
    const std::string_view bytes(reinterpret_cast<const char*>(SHARD_ICON_ICO.data()), SHARD_ICON_ICO.size());
    return platform::write_new_file(path, bytes).has_value();
}

bool is_windows_program(const fs::path& exe) {
    const auto f = platform::open_for_reading(exe);
    if (!f) return false;
    unsigned char magic[2] = {};
    const auto got = platform::read_at(f->get(), magic, 2, 0);
    return got && *got == 2 && magic[0] == 'M' && magic[1] == 'Z';
}

}  // namespace

std::optional<GameLoader> game_loader(const fs::path& exe) {
    if (!is_windows_program(exe)) return std::nullopt;
    const auto named = platform::env_raw("WINE");
    GameLoader loader;
    loader.name = named && !named->empty() ? *named : "wine";
    if (auto found = platform::find_program(loader.name)) loader.path = *found;
    return loader;
}

Error launch_error(const fs::path& exe, const std::string& system_error) {
    return Error(fmt::format("Oyun istemcisi başlatılamadı ({}): {}", platform::path_text(exe), system_error));
}

Result<GameProcess> start_classicuo(const fs::path& exe, const fs::path& classicuo_dir, const fs::path& logs_dir) {
    // On Linux a Windows program is started the way players start one: through
    // wine. Without a loader nothing is started and the last log stays.
    const auto loader = game_loader(exe);
    if (loader && loader->path.empty())
        return std::unexpected(launch_error(
            exe, fmt::format("bu bir Windows programı ve onu çalıştıracak {} bulunamadı; wine kurulmalı (ya da WINE "
                             "değişkeni onu göstermeli)",
                             loader->name)));

    std::error_code ec;
    fs::create_directories(logs_dir, ec);
    if (ec) return fail(ec.message());

    // A new file each start (a link planted at its name is removed, never
    // written through), close-on-exec: the game gets it only as its streams.
    auto log = platform::create_temp_file(logs_dir / CLASSICUO_LOG_FILE);
    if (!log) return fail(log.error());
    const UniqueFd out = std::move(*log);
    auto dup = platform::duplicate_fd(out.get());
    if (!dup) return fail(dup.error());
    const UniqueFd err = std::move(*dup);

    auto child = loader ? platform::spawn({.program = loader->path.string(),
                                           .argv = {loader->path.string(), fs::absolute(exe, ec).string()},
                                           .cwd = classicuo_dir,
                                           .stdout_fd = out.get(),
                                           .stderr_fd = err.get()})
                        : platform::spawn_detached(exe, classicuo_dir, out.get(), err.get());
    if (!child) return std::unexpected(launch_error(exe, child.error().message));
    const auto pid = static_cast<std::uint32_t>(child->pid);

    const fs::path icon = classicuo_dir / CUO_ICON_FILE;
    if (write_icon_file(icon)) {
        try {
            std::thread(set_game_window_icon, icon, pid).detach();
        } catch (const std::system_error&) {
            // The game is already running; it keeps its own icon.
        }
    }
    return GameProcess{pid};
}

}  // namespace tarvex
