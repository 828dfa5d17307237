#include "shell/scheme_handler.hpp"

#include <libsoup/soup.h>

#include <string>

#include "shell/content_type.hpp"
#include "shell/csp.hpp"

namespace tarvex::webview {

namespace {

void answer(WebKitURISchemeRequest* request, int status, const char* reason, std::string body,
            const std::string& type, const std::string& csp) {
    auto* bytes = g_bytes_new(body.data(), body.size());
    auto* stream = g_memory_input_stream_new_from_bytes(bytes);
    auto* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    if (!csp.empty()) soup_message_headers_append(headers, "Content-Security-Policy", csp.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace

std::string html_page_policy(const AppContext& context, const std::string& path) {
    const auto& security = context.config.security;
    if (security.csp.empty() || !security.allow_csp_additions) return security.csp;
    CspSources sources;
    sources.script_hashes = context.assets.script_hashes;
    if (auto it = context.assets.page_hashes.find(path); it != context.assets.page_hashes.end())
        sources.script_hashes.insert(sources.script_hashes.end(), it->second.begin(), it->second.end());
    return page_csp(security.csp, sources);
}

void serve_local_request(const AppContext& context, WebKitURISchemeRequest* request) {
    const std::string uri = webkit_uri_scheme_request_get_uri(request);
    const std::string prefix = std::string(LOCAL_SCHEME) + "://localhost/";
    if (!uri.starts_with(prefix)) {
        answer(request, 404, "Not Found", "", "text/plain", "");
        return;
    }
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path.empty() || path == "/") path = "/index.html";
    const auto* asset = find_asset(context.assets, path);
    if (!asset) {
        answer(request, 404, "Not Found", "", "text/plain", "");
        return;
    }
    auto content = asset_content(*asset);
    if (!content) {
        answer(request, 500, "Internal Server Error", content.error().message, "text/plain", "");
        return;
    }
    const auto type = content_type(path, *content);
    const auto csp = is_html(type) ? html_page_policy(context, path) : std::string();
    answer(request, 200, "OK", std::move(*content), type, csp);
}

}  // namespace tarvex::webview
