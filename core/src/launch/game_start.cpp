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

namespace tarvex {
namespace fs = std::filesystem;
namespace {

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

bool write_icon_file(const fs::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool wrote = std::fwrite(SHARD_ICON_ICO.data(), 1, SHARD_ICON_ICO.size(), f) == SHARD_ICON_ICO.size();
    return std::fclose(f) == 0 && wrote;
}

bool is_windows_program(const fs::path& exe) {
    Fd f{::open(exe.c_str(), O_RDONLY | O_CLOEXEC)};
    char magic[2] = {};
    return f.fd >= 0 && ::read(f.fd, magic, 2) == 2 && magic[0] == 'M' && magic[1] == 'Z';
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

    // Close-on-exec: the game gets the log only as its standard streams.
    Fd out{::open((logs_dir / CLASSICUO_LOG_FILE).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
    if (out.fd < 0) return fail(std::strerror(errno));
    Fd err{::fcntl(out.fd, F_DUPFD_CLOEXEC, 0)};
    if (err.fd < 0) return fail(std::strerror(errno));

    auto child = loader ? platform::spawn({.program = loader->path.string(),
                                           .argv = {loader->path.string(), fs::absolute(exe, ec).string()},
                                           .cwd = classicuo_dir,
                                           .stdout_fd = out.fd,
                                           .stderr_fd = err.fd})
                        : platform::spawn_detached(exe, classicuo_dir, out.fd, err.fd);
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
