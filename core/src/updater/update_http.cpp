#include "updater/update_http.hpp"

#include <charconv>
#include <curl/curl.h>
#include <memory>

#include "platform/http_head.hpp"
#include "updater/updater.hpp"

namespace tarvex::platform {

std::optional<std::uint64_t> parse_content_length(std::string_view value) {
    for (char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (!(u == '\t' || (u >= 0x20 && u <= 0x7e))) return std::nullopt;
    }
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    if (!value.empty() && value.front() == '+') value.remove_prefix(1);
    if (value.empty()) return std::nullopt;
    for (char c : value)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc() || end != value.data() + value.size()) return std::nullopt;
    return n;
}

namespace {

struct EasyDeleter {
    void operator()(CURL* e) const { curl_easy_cleanup(e); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

struct Exchange {
    const UpdateGet* get = nullptr;
    long status = 0;
    bool has_location = false;
    std::optional<std::string> content_length;  // raw value of the current head
    bool head_done = false;
    std::optional<Error> error;  // a callback's error, which ended the transfer

    static std::string_view trim_line_end(std::string_view v) {
        while (!v.empty() && (v.back() == '\r' || v.back() == '\n')) v.remove_suffix(1);
        return v;
    }

    static size_t on_header(char* data, size_t, size_t n, void* self) {
        auto* x = static_cast<Exchange*>(self);
        const std::string_view line(data, n);
        if (const auto status = head_status(line)) {
            x->status = *status;
            x->has_location = false;
            x->content_length.reset();
        } else if (head_line_is(line, "location:")) {
            std::string_view v = trim_line_end(line.substr(9));
            while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
            x->has_location = !v.empty();
        } else if (head_line_is(line, "content-length:")) {
            x->content_length = std::string(trim_line_end(line.substr(15)));
        } else if (line == "\r\n" || line == "\n") {
            const bool followed = x->status >= 300 && x->status <= 399 && x->has_location;
            if (x->status >= 200 && !followed && !x->head_done) {
                x->head_done = true;
                std::optional<std::uint64_t> length;
                if (x->content_length) length = parse_content_length(*x->content_length);
                if (x->get->on_head) {
                    if (auto ok = x->get->on_head(x->status, length); !ok) {
                        x->error = ok.error();
                        return 0;
                    }
                }
            }
        }
        return n;
    }

    static size_t on_body(char* data, size_t, size_t n, void* self) {
        auto* x = static_cast<Exchange*>(self);
        if (n == 0) return 0;
        if (x->get->on_piece) {
            auto ok = x->get->on_piece({reinterpret_cast<const unsigned char*>(data), n});
            if (!ok) {
                x->error = ok.error();
                return 0;
            }
        }
        return n;
    }
};

}  // namespace

Status update_get(const UpdateGet& get) {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!ready) return fail("the HTTP client could not be set up");
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) return fail("the HTTP client could not be set up");
    const std::string accept = std::string("Accept: ") + get.accept;
    std::unique_ptr<curl_slist, ListDeleter> headers(curl_slist_append(nullptr, accept.c_str()));
    if (!headers) return fail("the HTTP client could not be set up");

    CURL* e = easy.get();
    const char* schemes = get.allow_plain_http ? "http,https" : "https";
    char errbuf[CURL_ERROR_SIZE] = {};
    Exchange x;
    x.get = &get;
    curl_easy_setopt(e, CURLOPT_URL, get.address.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, UPDATER_USER_AGENT);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, schemes);
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, schemes);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 30L);
    // A stalled or trickling transfer ends instead of holding the page's call
    // for hours: no real connection stays under 1 KiB/s for a minute.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, UPDATE_LOW_SPEED_BYTES);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, get.low_speed_seconds);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Exchange::on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &x);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Exchange::on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &x);
    const CURLcode code = curl_easy_perform(e);
    if (x.error) return fail(*x.error);
    if (code != CURLE_OK) return fail(errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(code)));
    if (!x.head_done) return fail("the server sent no response head");
    return {};
}

}  // namespace tarvex::platform
