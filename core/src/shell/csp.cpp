/*
 * Takes a policy apart into directives, adds a page's nonces and hashes to script-src and
 * style-src, and joins everything again with "; ". Directives and their sources keep their order,
 * while extra blanks and empty directives disappear.
 */
#include "shell/csp.hpp"

#include <algorithm>
#include <utility>

namespace tarvex::shell {

namespace {

struct Directive {
    std::string name;
    std::vector<std::string> sources;
};

std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
        std::size_t j = i;
        while (j < s.size() && !(s[j] == ' ' || s[j] == '\t' || s[j] == '\n' || s[j] == '\r')) ++j;
        // After trailing blanks i and j both stand at the end; the test keeps that from adding an
        // empty word.
        if (j > i) out.emplace_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

std::vector<Directive> split(std::string_view policy) {
    std::vector<Directive> out;
    std::size_t start = 0;
    // After a closing ";" start equals the size: the last part is then empty, has no words and is
    // skipped.
    while (start <= policy.size()) {
        auto end = policy.find(';', start);
        auto part = policy.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        auto w = words(part);
        if (!w.empty()) {
            Directive d{w.front(), {}};
            d.sources.assign(w.begin() + 1, w.end());
            out.push_back(std::move(d));
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

void add_sources(std::vector<Directive>& dirs, const std::string& name, const std::vector<std::string>& nonces,
                 const std::vector<std::string>& hashes) {
    // With nothing to add the directive must not be created, since an empty one would override
    // default-src and block what that allows.
    if (nonces.empty() && hashes.empty()) return;
    auto it = std::ranges::find(dirs, name, &Directive::name);
    if (it == dirs.end()) {
        dirs.push_back({name, {}});
        // push_back may move the storage, so the iterator is taken afresh.
        it = dirs.end() - 1;
    }
    auto& src = it->sources;
    // A directive created here no longer falls back to default-src, so the page's own files need
    // 'self' beside the hashes.
    if (std::ranges::find(src, "'self'") == src.end()) src.push_back("'self'");
    for (const auto& n : nonces) src.push_back("'nonce-" + n + "'");
    for (const auto& h : hashes)
        if (std::ranges::find(src, h) == src.end()) src.push_back(h);
}

}  // namespace

// For example, "default-src 'self'" with the script hash 'sha256-A' becomes "default-src 'self';
// script-src 'self' 'sha256-A'".
std::string page_csp(std::string_view policy, const CspSources& sources) {
    auto dirs = split(policy);
    add_sources(dirs, "script-src", sources.script_nonces, sources.script_hashes);
    add_sources(dirs, "style-src", sources.style_nonces, sources.style_hashes);
    std::string out;
    for (const auto& d : dirs) {
        if (!out.empty()) out += "; ";
        out += d.name;
        for (const auto& s : d.sources) out += " " + s;
    }
    return out;
}

}  // namespace tarvex::shell
