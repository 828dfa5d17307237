#include "site/site_address.hpp"

#include <fmt/format.h>

namespace tarvex {

std::string_view strip_trailing_slashes(std::string_view site) {
    while (!site.empty() && site.back() == '/') site.remove_suffix(1);
    return site;
}

std::string news_address(std::string_view site, std::string_view dil, unsigned limit) {
    return fmt::format("{}/api/news?lang={}&limit={}", strip_trailing_slashes(site), dil, limit);
}

std::string status_address(std::string_view site, std::string_view dil) {
    return fmt::format("{}/api/status?lang={}", strip_trailing_slashes(site), dil);
}

namespace {

enum class Section { path, query, fragment };

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The percent-encode sets of a browser's URL parser for the three parts
// after the host of an http(s) address.
bool needs_encoding(unsigned char c, Section where) {
    if (c < 0x20 || c > 0x7E || c == ' ' || c == '"' || c == '<' || c == '>') return true;
    switch (where) {
        case Section::path: return c == '`' || c == '{' || c == '}';
        case Section::query: return c == '\'';
        case Section::fragment: return c == '`';
    }
    return false;
}

bool special_scheme(std::string_view scheme) {
    auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    };
    const std::string s = lower(scheme);
    return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

}  // namespace

std::string wire_address(std::string_view address) {
    auto c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!address.empty() && c0_or_space(address.front())) address.remove_prefix(1);
    while (!address.empty() && c0_or_space(address.back())) address.remove_suffix(1);
    std::string text;
    text.reserve(address.size());
    for (char c : address)
        if (c != '\t' && c != '\n' && c != '\r') text.push_back(c);

    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || !is_alpha(text[0])) return text;
    const std::string_view scheme(text.data(), colon);
    for (char c : scheme)
        if (!is_alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return text;
    const bool special = special_scheme(scheme);

    // The host ends at the first '/', '?' or '#' after the slashes ('\' too
    // for web schemes); it is left to the client.
    std::size_t pos = colon + 1;
    while (pos < text.size() && (text[pos] == '/' || (special && text[pos] == '\\'))) ++pos;
    auto ends_host = [&](char c) { return c == '/' || c == '?' || c == '#' || (special && c == '\\'); };
    while (pos < text.size() && !ends_host(text[pos])) ++pos;

    // Web schemes in their usual form, as a browser's parser gives them
    // ("HTTPS:\\host" and "http:host" are "https://host" and "http://host").
    std::string out;
    if (special) {
        for (char c : scheme) out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        out += "://";
        std::size_t host = colon + 1;
        while (host < text.size() && (text[host] == '/' || text[host] == '\\')) ++host;
        out.append(text, host, pos - host);
    } else {
        out.assign(text, 0, pos);
    }
    Section where = Section::path;
    for (; pos < text.size(); ++pos) {
        char c = text[pos];
        if (where == Section::path && c == '?')
            where = Section::query;
        else if (where != Section::fragment && c == '#')
            where = Section::fragment;
        else if (where == Section::path && special && c == '\\')
            c = '/';
        else if (needs_encoding(static_cast<unsigned char>(c), where)) {
            out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
            continue;
        }
        out.push_back(c);
    }
    return out;
}

std::optional<std::string> address_scheme_error(std::string_view wire) {
    if (wire.starts_with("http://") || wire.starts_with("https://")) return std::nullopt;
    const auto colon = wire.find(':');
    const bool has_scheme =
        colon != std::string_view::npos && colon > 0 && is_alpha(wire[0]) &&
        wire.substr(0, colon).find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.") ==
            std::string_view::npos;
    // The HTTP client would take a bare "host/path" for http; a browser's parser does not.
    if (!has_scheme) return std::string("relative URL without a base");
    return fmt::format("URL scheme \"{}\" is not http or https", wire.substr(0, colon));
}

}  // namespace tarvex
