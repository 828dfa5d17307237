#pragma once
// Semantic versions (MAJOR.MINOR.PATCH[-pre][+build]) with their precedence:
// the release feed's version is compared with the running one by it.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace tarvex::platform {

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre;    // dot-separated identifiers, empty for a release
    std::vector<std::string> build;  // ignored by precedence

    static Result<SemVer> parse(std::string_view text);
    std::string to_string() const;  // canonical form
};

// Precedence only: build metadata never makes two versions differ.
std::strong_ordering compare_precedence(const SemVer& a, const SemVer& b);
inline bool newer_than(const SemVer& a, const SemVer& b) { return compare_precedence(a, b) > 0; }

}  // namespace tarvex::platform
