#include "updater/update_check.hpp"

#include <fmt/format.h>

#include "updater/update_http.hpp"

namespace tarvex::updater {

Result<FeedOffer> check_for_update(const Updater& updater) {
    const auto keys = platform_keys(updater.target, updater.installer_kind);
    Error last("the updater has no feed address configured");
    for (const auto& endpoint : updater.endpoints) {
        long status = 0;
        std::string body;
        UpdateGet get;
        get.address = endpoint;
        get.accept = "application/json";
        get.allow_plain_http = updater.allow_plain_http;
        get.low_speed_seconds = updater.low_speed_seconds;
        get.on_head = [&](long s, std::optional<std::uint64_t>) -> Status {
            status = s;
            if (s < 200 || s > 299) return fail(FEED_FETCH_FAILED);
            return {};
        };
        get.on_piece = [&](std::span<const unsigned char> piece) -> Status {
            if (body.size() + piece.size() > FEED_BODY_LIMIT)
                return fail(fmt::format("the release JSON exceeds {} bytes", FEED_BODY_LIMIT));
            body.append(reinterpret_cast<const char*>(piece.data()), piece.size());
            return {};
        };
        if (auto ok = update_get(get); !ok) {
            last = ok.error();
            continue;
        }
        if (status == 204) return FeedOffer{};
        auto result = parse_release_feed(body, updater.current, keys);
        if (result) return result;
        last = result.error();
    }
    return fail(last);
}

}  // namespace tarvex::updater
