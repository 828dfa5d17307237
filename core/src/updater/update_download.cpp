#include "updater/update_download.hpp"

#include <fmt/format.h>

#include "updater/update_address.hpp"
#include "updater/update_http.hpp"
#include "platform/http_reason.hpp"

namespace tarvex::updater {

Result<StagedRelease> download_release(const Updater& updater, const Release& release, const PieceFn& on_piece,
                                       const FinishFn& on_finish) {
    TRY(check_update_address(release.url, updater.allow_plain_http, "download"));
    std::optional<std::uint64_t> length;
    std::optional<StagedRelease> staged;
    UpdateGet get;
    get.address = release.url;
    get.accept = "application/octet-stream";
    get.allow_plain_http = updater.allow_plain_http;
    get.low_speed_seconds = updater.low_speed_seconds;
    get.on_head = [&](long status, std::optional<std::uint64_t> content_length) -> Status {
        if (status < 200 || status > 299)
            return fail(fmt::format("`Download request failed with status: {}`", platform::http_status_text(status)));
        if (content_length && *content_length > updater.max_download)
            return fail(
                fmt::format("the update is too large: the server announces {} bytes, more than the "
                            "limit of {} bytes",
                            *content_length, updater.max_download));
        length = content_length;
        auto file = TRY(StagedRelease::create(updater.executable));
        staged = std::move(file);
        return {};
    };
    get.on_piece = [&](std::span<const unsigned char> piece) -> Status {
        if (staged->size() + piece.size() > updater.max_download)
            return fail(
                fmt::format("the update is too large: more than the limit of {} bytes arrived", updater.max_download));
        if (on_piece) on_piece(piece.size(), length);
        return staged->append(piece);
    };
    TRY(update_get(get));
    if (on_finish) on_finish();
    auto content = TRY(staged->map());
    TRY(verify_minisign(updater.key, release.signature, content.bytes()));
    return std::move(*staged);
}

}  // namespace tarvex::updater
