#include "launch/game_start.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "launch/shard_icon.hpp"
#include "launch/window_icon.hpp"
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
    auto created = platform::create_temp_file(path);
    if (!created) return false;
    std::FILE* f = ::fdopen(created->get(), "wb");
    if (f == nullptr) return false;
    created->release();
    const bool wrote = std::fwrite(SHARD_ICON_ICO.data(), 1, SHARD_ICON_ICO.size(), f) == SHARD_ICON_ICO.size();
    return std::fclose(f) == 0 && wrote;
}

bool is_windows_program(const fs::path& exe) {
    const UniqueFd f{::open(exe.c_str(), O_RDONLY | O_CLOEXEC)};
    char magic[2] = {};
    return f.valid() && ::read(f.get(), magic, 2) == 2 && magic[0] == 'M' && magic[1] == 'Z';
}

}  // namespace

std::optional<GameLoader> game_loader(const fs::path& exe) {
    if (!is_windows_program(exe)) return std::nullopt;
    const char* named = std::getenv("WINE");
    GameLoader loader;
    loader.name = named && *named ? named : "wine";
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
    const UniqueFd err{::fcntl(out.get(), F_DUPFD_CLOEXEC, 0)};
    if (!err.valid()) return fail(std::strerror(errno));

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
