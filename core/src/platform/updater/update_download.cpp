#include "platform/updater/update_download.hpp"

#include <fmt/format.h>

#include "platform/updater/update_address.hpp"
#include "platform/updater/update_http.hpp"
#include "site/http_reason.hpp"

namespace tarvex::platform {

Result<std::vector<unsigned char>> download_release(const Updater& updater, const Release& release,
                                                    const PieceFn& on_piece, const FinishFn& on_finish) {
    if (auto ok = check_update_address(release.url, updater.allow_plain_http, "download"); !ok)
        return fail(ok.error());
    std::optional<std::uint64_t> length;
    std::vector<unsigned char> content;
    UpdateGet get;
    get.address = release.url;
    get.accept = "application/octet-stream";
    get.allow_plain_http = updater.allow_plain_http;
    get.on_head = [&](long status, std::optional<std::uint64_t> content_length) -> Status {
        if (status < 200 || status > 299)
            return fail(fmt::format("`Download request failed with status: {}`", http_status_text(status)));
        length = content_length;
        return {};
    };
    get.on_piece = [&](std::span<const unsigned char> piece) -> Status {
        if (on_piece) on_piece(piece.size(), length);
        content.insert(content.end(), piece.begin(), piece.end());
        return {};
    };
    if (auto ok = update_get(get); !ok) return fail(ok.error());
    if (on_finish) on_finish();
    if (auto ok = verify_minisign(updater.key, release.signature, content); !ok) return fail(ok.error());
    return content;
}

}  // namespace tarvex::platform
