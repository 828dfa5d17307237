#pragma once
// The Content-Security-Policy header of an HTML page: the configured policy
// with the sources that the page's scripts and styles need added.
#include <string>
#include <string_view>
#include <vector>

namespace tarvex::shell {

struct CspSources {
    std::vector<std::string> script_hashes;  // "'sha256-…'" tokens
    std::vector<std::string> script_nonces;  // bare nonce values
    std::vector<std::string> style_hashes;
    std::vector<std::string> style_nonces;
};

std::string page_csp(std::string_view policy, const CspSources& sources);

}  // namespace tarvex::shell
