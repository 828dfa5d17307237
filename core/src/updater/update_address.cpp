#include "updater/update_address.hpp"

#include <curl/curl.h>
#include <fmt/format.h>
#include <memory>

namespace tarvex::platform {

namespace {

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct TextDeleter {
    void operator()(char* p) const { curl_free(p); }
};

}  // namespace

Status check_update_address(const std::string& address, bool allow_plain_http, std::string_view what) {
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK)
        return fail(fmt::format("the update {} address `{}` is not a valid address", what, address));
    char* raw = nullptr;
    if (curl_url_get(url.get(), CURLUPART_SCHEME, &raw, 0) != CURLUE_OK)
        return fail(fmt::format("the update {} address `{}` is not a valid address", what, address));
    const std::unique_ptr<char, TextDeleter> scheme(raw);
    const std::string_view s(scheme.get());
    if (s == "https" || (allow_plain_http && s == "http")) return {};
    return fail(fmt::format("the update {} address `{}` does not use TLS (https)", what, address));
}

}  // namespace tarvex::platform
