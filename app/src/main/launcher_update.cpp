#include "main/launcher_update.hpp"

#include <cstdint>

#include "base/json_writer.hpp"
#include "updater/update_check.hpp"
#include "updater/update_download.hpp"
#include "updater/update_install.hpp"
#include "updater/updater.hpp"

namespace tarvex {

namespace {

Result<updater::Updater> obtain(const shell::AppHandle& app) {
    if (!app) return fail("the self-update component is not available");
    const auto component = app->managed<updater::SelfUpdateComponent>();
    if (!component) return fail("the self-update component is not configured");
    return updater::obtain_updater(*component);
}

// A refused or failed event changes nothing of the download.
void emit(const shell::AppHandle& app, const char* name, const std::string& payload) {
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

Result<std::string> launcher_update_check(const shell::AppHandle& app) {
    auto updater = TRY(obtain(app));
    auto offer = TRY(updater::check_for_update(updater));
    // A feed without this platform is no update, not a fault, for the check.
    if (!offer.release) return std::string("null");
    return update_info_json({offer.release->version.to_string(), offer.release->notes});
}

std::optional<Result<std::string>> launcher_update_apply(const shell::AppHandle& app) {
    auto updater = TRY(obtain(app));
    // What the feed says now decides, never an earlier check.
    auto checked = TRY(updater::check_for_update(updater));
    if (checked.platform_missing) return fail(std::move(*checked.platform_missing));
    if (!checked.release) return std::string("null");
    const updater::Release release = std::move(*checked.release);

    std::uint64_t received = 0;
    const shell::AppHandle piece_app = app;
    const shell::AppHandle finish_app = app;
    auto on_piece = [&received, piece_app](std::size_t n, std::optional<std::uint64_t> length) {
        received += n;
        emit(piece_app, LAUNCHER_UPDATE_PROGRESS, progress_payload(received, length));
    };
    auto on_finish = [finish_app] { emit(finish_app, LAUNCHER_UPDATE_INSTALL, "null"); };

    // Verified before anything is written: the download returns content only
    // when its signature holds under the configured key.
    auto verified = TRY(updater::download_release(updater, release, on_piece, on_finish));
    TRY(updater::install_release(updater, release, std::move(verified)));
    TRY(updater::restart_app(updater, *app));
    return std::nullopt;
}

}  // namespace tarvex
