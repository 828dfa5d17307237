#include "updater/update_install.hpp"

#include "platform/file_info.hpp"
#include "platform/file_write.hpp"
#include "platform/own_process.hpp"
#include "platform/spawn.hpp"

#include <fmt/format.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tarvex::updater {

namespace {

Status spawn_again(const std::filesystem::path& exe) {
    std::vector<std::string> args = platform::own_arguments();
    if (args.empty()) args.push_back(exe.string());
    args[0] = exe.string();
    // Its own session, so it outlives the shell that is going away; it starts
    // with the signal defaults and descriptors of a fresh program.
    auto started = platform::spawn({.program = exe.string(),
                                    .argv = std::move(args),
                                    .cwd = {},
                                    .stdout_fd = -1,
                                    .stderr_fd = -1,
                                    .new_session = true});
    if (!started) return fail(fmt::format("the updated program could not be started: {}", started.error().message));
    return {};
}

}  // namespace

Status install_release(const Updater& updater, const Release&, StagedRelease&& staged) {
    const std::filesystem::path& target = updater.executable;
    StagedRelease file = std::move(staged);

    mode_t mode = 0755;
    if (const auto info = platform::file_info(target)) mode = (info->mode & 0777) | S_IRUSR | S_IXUSR;

    Status written = platform::change_mode(file.fd(), mode);
    if (written) written = platform::flush_to_disk(file.fd());
    if (!written)
        return fail(
            fmt::format("the update could not be written to {}: {}", file.path().string(), written.error().message));
    if (auto moved = platform::rename_over(file.path(), target); !moved)
        return fail(fmt::format("the update could not replace {}: {}", target.string(), moved.error().message));
    file.keep();
    return {};
}

Status restart_app(const Updater& updater, shell::ShellApp& app) {
    TRY(updater.relaunch ? updater.relaunch(updater.executable) : spawn_again(updater.executable));
    if (app.exit) app.exit(0);
    return {};
}

}  // namespace tarvex::updater
