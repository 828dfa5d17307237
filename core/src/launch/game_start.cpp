#include "launch/game_start.hpp"

#include <cstdio>
#include <cstring>
#include <fmt/format.h>
#include <system_error>
#include <thread>
#include <vector>

#include "launch/shard_icon.hpp"
#include "launch/window_icon.hpp"
#include "platform/env.hpp"
#include "platform/file_read.hpp"
#include "platform/file_write.hpp"
#include "platform/path_text.hpp"
#include "platform/spawn.hpp"
#include "platform/fresh_file.hpp"
#include "platform/unique_fd.hpp"

namespace tarvex {
namespace fs = std::filesystem;
namespace {

using platform::UniqueFd;

// A new file, so a link planted at the icon's name is never written through.
bool write_icon_file(const platform::BeneathRoot& dir) {
    const std::string_view bytes(reinterpret_cast<const char*>(SHARD_ICON_ICO.data()), SHARD_ICON_ICO.size());
    return platform::write_new_file_at(dir.fd.get(), CUO_ICON_FILE, platform::path_text(dir.path / CUO_ICON_FILE),
                                       bytes)
        .has_value();
}

bool is_windows_program(const Result<UniqueFd>& f) {
    if (!f) return false;
    unsigned char magic[2] = {};
    const auto got = platform::read_at(f->get(), magic, 2, 0);
    return got && *got == 2 && magic[0] == 'M' && magic[1] == 'Z';
}

std::optional<GameLoader> loader_for(bool windows_program) {
    if (!windows_program) return std::nullopt;
    const auto named = platform::env_raw("WINE");
    GameLoader loader;
    loader.name = named && !named->empty() ? *named : "wine";
    if (auto found = platform::find_program(loader.name)) loader.path = *found;
    return loader;
}

}  // namespace

std::optional<GameLoader> game_loader(const fs::path& exe) {
    return loader_for(is_windows_program(platform::open_for_reading(exe)));
}

Error launch_error(const fs::path& exe, const std::string& system_error) {
    return Error(fmt::format("Oyun istemcisi başlatılamadı ({}): {}", platform::path_text(exe), system_error));
}

Result<GameProcess> start_classicuo(const fs::path& exe, const fs::path& classicuo_dir, const fs::path& logs_dir) {
    const platform::BeneathRoot logs = TRY(platform::open_root(logs_dir, platform::MissingDirs::create));
    // The game's folder could not be entered: the start itself fails.
    auto cuo = platform::open_root(classicuo_dir);
    if (!cuo) return std::unexpected(launch_error(exe, cuo.error().message));
    return start_classicuo(exe, *cuo, logs);
}

Result<GameProcess> start_classicuo(const fs::path& exe, const platform::BeneathRoot& classicuo_dir,
                                    const platform::BeneathRoot& logs_dir) {
    // An executable inside the game's folder is read and started by its way
    // from the folder's handle ("./ClassicUO.exe"), never by the folder's name.
    std::error_code ec;
    const fs::path rel = exe.lexically_relative(classicuo_dir.path);
    const bool inside = !rel.empty() && rel.is_relative() && *rel.begin() != "..";
    const fs::path run = inside ? fs::path(".") / rel : fs::absolute(exe, ec);
    const auto loader = loader_for(
        is_windows_program(inside ? platform::open_regular_at(classicuo_dir.fd.get(), rel, platform::LastLink::follow,
                                                              platform::path_text(exe))
                                  : platform::open_for_reading(exe)));

    // On Linux a Windows program is started the way players start one: through
    // wine. Without a loader nothing is started and the last log stays.
    if (loader && loader->path.empty())
        return std::unexpected(launch_error(
            exe, fmt::format("bu bir Windows programı ve onu çalıştıracak {} bulunamadı; wine kurulmalı (ya da WINE "
                             "değişkeni onu göstermeli)",
                             loader->name)));

    // A new file each start (a link planted at its name is removed, never
    // written through), close-on-exec: the game gets it only as its streams.
    const UniqueFd out = TRY(platform::create_fresh_file_at(logs_dir.fd.get(), CLASSICUO_LOG_FILE,
                                                            platform::path_text(logs_dir.path / CLASSICUO_LOG_FILE)));
    const UniqueFd err = TRY(platform::duplicate_fd(out.get()));

    const std::string program = loader ? loader->path.string() : run.string();
    std::vector<std::string> argv{program};
    if (loader) argv.push_back(run.string());
    auto child = platform::spawn({.program = program,
                                  .argv = std::move(argv),
                                  .cwd = {},
                                  .cwd_fd = classicuo_dir.fd.get(),
                                  .stdout_fd = out.get(),
                                  .stderr_fd = err.get()});
    if (!child) return std::unexpected(launch_error(exe, child.error().message));
    const auto pid = static_cast<std::uint32_t>(child->pid);

    if (write_icon_file(classicuo_dir)) {
        // The thread reads the icon through a handle of its own to the folder.
        if (auto folder = platform::duplicate_fd(classicuo_dir.fd.get())) {
            try {
                std::thread(set_game_window_icon_at, std::move(*folder), std::string(CUO_ICON_FILE), pid).detach();
            } catch (const std::system_error&) {
                // The game is already running; it keeps its own icon.
            }
        }
    }
    return GameProcess{pid};
}

}  // namespace tarvex
