#pragma once
// The two site addresses and the text that goes on the wire for them.
#include <optional>
#include <string>
#include <string_view>

namespace tarvex {

// Drops every trailing '/' (and nothing else) from a site address.
std::string_view strip_trailing_slashes(std::string_view site);

// "{site}/api/news?lang={dil}&limit={limit}" and "{site}/api/status?lang={dil}",
// with the site stripped and both texts inserted as they are.
std::string news_address(std::string_view site, std::string_view dil, unsigned limit);
std::string status_address(std::string_view site, std::string_view dil);

// The address as a browser would send it: surrounding blanks and controls
// dropped, tabs and line breaks removed, and after the host every byte that
// may not stand in a path, query or fragment percent-encoded (a blank becomes
// %20, never '+'); a web scheme is written in lower case with "://" before the
// host. Whether what remains is a usable URL is the HTTP client's call.
std::string wire_address(std::string_view address);

// None for an http or https address as `wire_address` writes it; otherwise
// why the site cannot be asked (no scheme, or another one).
std::optional<std::string> address_scheme_error(std::string_view wire);

}  // namespace tarvex
