/*
 * Parses semantic versions, writes them back and ranks them. Parsing cuts the text from the back:
 * first the build part, then the pre-release part, until three dotted numbers remain. Both
 * suffixes become lists of identifiers kept as text, which formatting joins again with dots.
 * Ranking looks at the three numbers first and at the pre-release lists only when those are equal.
 */
#include "base/semver.hpp"

#include <algorithm>
#include <charconv>
#include <fmt/format.h>

namespace tarvex {

namespace {

bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool identifier_chars(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
        if (!ok) return false;
    }
    return true;
}

// A numeric part: digits, no leading zero, fits 64 bits.
bool read_number(std::string_view s, std::uint64_t& out) {
    // A lone "0" passes while "01" does not.
    if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return false;
    // A value past 64 bits, such as 18446744073709551616, comes back with an error code and is
    // refused here instead of wrapping.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

bool split_identifiers(std::string_view s, bool canonical_numbers, std::vector<std::string>& out) {
    while (true) {
        const auto dot = s.find('.');
        const std::string_view part = s.substr(0, dot);
        // Empty parts fail this check, so "", "a." and "a..b" are all refused. Identifiers read
        // before the failure stay in `out`.
        if (!identifier_chars(part)) return false;
        // Numeric pre-release identifiers carry no leading zero.
        if (canonical_numbers && all_digits(part) && part.size() > 1 && part[0] == '0') return false;
        out.emplace_back(part);
        if (dot == std::string_view::npos) return true;
        s.remove_prefix(dot + 1);
    }
}

// Numbers are compared as text, so identifiers of any length work without overflow. A numeric
// identifier ranks below one that holds a letter or hyphen.
std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
    const bool na = all_digits(a);
    const bool nb = all_digits(b);
    if (na && nb) {
        // No leading zeros, so the longer number is the larger one.
        if (a.size() != b.size()) return a.size() <=> b.size();
        // At equal length, byte order is numeric order: "12" comes after "11".
        return a.compare(b) <=> 0;
    }
    if (na) return std::strong_ordering::less;
    if (nb) return std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += '.';
        out += p;
    }
    return out;
}

}  // namespace

Result<SemVer> SemVer::parse(std::string_view text, SemVerRule rule) {
    auto bad = [&] { return fail(fmt::format("`{}` is not a semantic version", text)); };
    SemVer v;
    std::string_view rest = text;
    // The build part has to go first because it may contain hyphens: in "1.0.0+a-b" a search for
    // the hyphen would otherwise cut inside the build text.
    if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
        if (!split_identifiers(rest.substr(plus + 1), false, v.build)) return bad();
        rest = rest.substr(0, plus);
    }
    // Only the first hyphen separates; "1.0.0-x-1" has the single pre-release identifier "x-1".
    if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
        if (!split_identifiers(rest.substr(dash + 1), rule == SemVerRule::canonical, v.pre)) return bad();
        rest = rest.substr(0, dash);
    }
    const auto d1 = rest.find('.');
    if (d1 == std::string_view::npos) return bad();
    const auto d2 = rest.find('.', d1 + 1);
    if (d2 == std::string_view::npos) return bad();
    if (!read_number(rest.substr(0, d1), v.major) || !read_number(rest.substr(d1 + 1, d2 - d1 - 1), v.minor) ||
        !read_number(rest.substr(d2 + 1), v.patch))
        return bad();
    return v;
}

std::string SemVer::to_string() const {
    std::string out = fmt::format("{}.{}.{}", major, minor, patch);
    if (!pre.empty()) out += "-" + join(pre);
    if (!build.empty()) out += "+" + join(build);
    return out;
}

std::strong_ordering compare_precedence(const SemVer& a, const SemVer& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    // A pre-release ranks below the release it leads to.
    if (a.pre.empty() && b.pre.empty()) return std::strong_ordering::equal;
    if (a.pre.empty()) return std::strong_ordering::greater;
    if (b.pre.empty()) return std::strong_ordering::less;
    const std::size_t n = std::min(a.pre.size(), b.pre.size());
    // The first differing identifier decides: "beta.2" is below "beta.11", as "2" is shorter than
    // "11".
    for (std::size_t i = 0; i < n; ++i)
        if (auto c = compare_identifier(a.pre[i], b.pre[i]); c != 0) return c;
    // When one list is a prefix of the other, the longer ranks higher: "alpha" is below "alpha.1".
    return a.pre.size() <=> b.pre.size();
}

}  // namespace tarvex
