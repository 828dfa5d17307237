#pragma once
// Serves the embedded front end to the web view under the local origin.
#include <string>

#include "window/web_window.hpp"
#include "shell/app_context.hpp"

namespace tarvex::shell {

inline constexpr const char* LOCAL_SCHEME = "tarvex";

// The Content-Security-Policy header of the HTML page at `path` ("/index.html").
std::string html_page_policy(const AppContext& context, const std::string& path);

// Answers one request of the local scheme: the decompressed file with its
// content type, and for an HTML page the security policy header.
window::SchemeResponse serve_local_request(const AppContext& context, const window::SchemeRequest& request);

}  // namespace tarvex::shell
