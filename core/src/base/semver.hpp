#pragma once
// Semantic versions (MAJOR.MINOR.PATCH[-pre][+build]) with their precedence:
// the release feed's version is compared with the running one by it. The
// one version type of the program: the application's own version is one too.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace tarvex {

// How numeric pre-release identifiers are read. The release feed holds
// canonical versions (no leading zero, "1.0.0-01" is refused); the
// application's configuration has always taken a leading zero there.
enum class SemVerRule { canonical, pre_release_leading_zeros };

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre;    // dot-separated identifiers, empty for a release
    std::vector<std::string> build;  // ignored by precedence

    static Result<SemVer> parse(std::string_view text, SemVerRule rule = SemVerRule::canonical);
    std::string to_string() const;  // canonical form
};

// Precedence only: build metadata never makes two versions differ.
std::strong_ordering compare_precedence(const SemVer& a, const SemVer& b);
inline bool newer_than(const SemVer& a, const SemVer& b) { return compare_precedence(a, b) > 0; }

}  // namespace tarvex
