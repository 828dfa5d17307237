/*
 * Maps a request under the local origin to an embedded file and builds the response from its
 * content, type and, for HTML, policy. An address outside the origin or an unknown path gives 404;
 * a file that cannot be unpacked gives 500 with the error message as its body.
 */
#include "shell/scheme_handler.hpp"

#include <string>

#include "shell/content_type.hpp"
#include "shell/csp.hpp"

namespace tarvex::shell {

namespace {

window::SchemeResponse answer(int status, const char* reason, std::string body, const std::string& type,
                              const std::string& csp) {
    window::SchemeResponse r{status, reason, std::move(body), type, {}};
    // An empty policy leaves the header out instead of sending it empty.
    if (!csp.empty()) r.headers.emplace_back("Content-Security-Policy", csp);
    return r;
}

}  // namespace

std::string html_page_policy(const AppContext& context, const std::string& path) {
    const auto& security = context.config.security;
    // A policy that is empty or closed to additions is used exactly as configured. Otherwise the
    // hashes shared by all pages come first, then those of this page.
    if (security.csp.empty() || !security.allow_csp_additions) return security.csp;
    CspSources sources;
    sources.script_hashes = context.assets.script_hashes;
    if (auto it = context.assets.page_hashes.find(path); it != context.assets.page_hashes.end())
        sources.script_hashes.insert(sources.script_hashes.end(), it->second.begin(), it->second.end());
    return page_csp(security.csp, sources);
}

window::SchemeResponse serve_local_request(const AppContext& context, const window::SchemeRequest& request) {
    const std::string prefix = std::string(LOCAL_SCHEME) + "://localhost/";
    if (!request.uri.starts_with(prefix)) return answer(404, "Not Found", "", "text/plain", "");
    std::string path = request.path;
    // Replaced before the lookups, so that the root also gets the content type and page hashes of
    // "/index.html".
    if (path.empty() || path == "/") path = "/index.html";
    const auto* asset = find_asset(context.assets, path);
    if (!asset) return answer(404, "Not Found", "", "text/plain", "");
    auto content = asset_content(*asset);
    if (!content) return answer(500, "Internal Server Error", content.error().message, "text/plain", "");
    const auto type = content_type(path, *content);
    const auto csp = is_html(type) ? html_page_policy(context, path) : std::string();
    return answer(200, "OK", std::move(*content), type, csp);
}

}  // namespace tarvex::shell
