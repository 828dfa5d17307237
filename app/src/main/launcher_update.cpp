#include "main/launcher_update.hpp"

#include <cstdint>

#include "base/json_writer.hpp"
#include "updater/update_check.hpp"
#include "updater/update_download.hpp"
#include "updater/update_install.hpp"
#include "updater/updater.hpp"

namespace tarvex {

namespace {

Result<updater::Updater> obtain(const AppHandle& app) {
    if (!app) return fail("the self-update component is not available");
    const auto component = app->managed<updater::SelfUpdateComponent>();
    if (!component) return fail("the self-update component is not configured");
    return updater::obtain_updater(*component);
}

// A refused or failed event changes nothing of the download.
void emit(const AppHandle& app, const char* name, const std::string& payload) {
    if (app && app->emit) app->emit(name, payload);
}

std::string progress_payload(std::uint64_t received, std::optional<std::uint64_t> length) {
    json::Writer w(json::Writer::Layout::Compact);
    w.begin_array();
    w.uint(received);
    if (length)
        w.uint(*length);
    else
        w.null();
    w.end_array();
    return std::move(w).take();
}

}  // namespace

std::string update_info_json(const UpdateInfo& info) {
    json::Writer w(json::Writer::Layout::Compact);
    w.begin_object();
    w.key("version");
    w.string(info.version);
    w.key("notes");
    w.optional_string(info.notes);
    w.end_object();
    return std::move(w).take();
}

Result<std::string> launcher_update_check(const AppHandle& app) {
    auto updater = obtain(app);
    if (!updater) return fail(updater.error());
    auto release = updater::check_for_update(*updater);
    if (!release) {
        // A feed without this platform is no update, not a fault, for the check.
        if (release.error().platform_missing) return std::string("null");
        return fail(release.error().error);
    }
    if (!*release) return std::string("null");
    return update_info_json({(*release)->version.to_string(), (*release)->notes});
}

std::optional<Result<std::string>> launcher_update_apply(const AppHandle& app) {
    auto updater = obtain(app);
    if (!updater) return fail(updater.error());
    // What the feed says now decides, never an earlier check.
    auto checked = updater::check_for_update(*updater);
    if (!checked) return fail(checked.error().error);
    if (!*checked) return std::string("null");
    const updater::Release release = std::move(**checked);

    std::uint64_t received = 0;
    const AppHandle piece_app = app;
    const AppHandle finish_app = app;
    auto on_piece = [&received, piece_app](std::size_t n, std::optional<std::uint64_t> length) {
        received += n;
        emit(piece_app, LAUNCHER_UPDATE_PROGRESS, progress_payload(received, length));
    };
    auto on_finish = [finish_app] { emit(finish_app, LAUNCHER_UPDATE_INSTALL, "null"); };

    // Verified before anything is written: the download returns content only
    // when its signature holds under the configured key.
    auto verified = updater::download_release(*updater, release, on_piece, on_finish);
    if (!verified) return fail(verified.error());
    if (auto ok = updater::install_release(*updater, release, std::move(*verified)); !ok) return fail(ok.error());
    if (auto ok = updater::restart_app(*updater, *app); !ok) return fail(ok.error());
    return std::nullopt;
}

}  // namespace tarvex
