#pragma once
// The release feed ("/launcher/latest.json"):
//     {"version": "0.3.17", "notes": "..." | null, "pub_date": "2026-12-01T10:00:00Z",
//      "platforms": {"linux-x86_64": {"url": "https://...", "signature": "<base64 of a .minisig file>"}}}
// Only version, notes and the running platform's url and signature are used.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/semver.hpp"

namespace tarvex::updater {

struct Release {
    SemVer version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    std::string url;
    std::string signature;
};

// What the feed offers the running program: a newer release, or nothing. A
// newer version without an entry for the running program leaves `release`
// empty and says so in `platform_missing`.
struct FeedOffer {
    std::optional<Release> release;
    std::optional<Error> platform_missing;
};

// The feed's platforms entry keys tried for the running program, in order:
// "{target}-{installer kind}" then "{target}" when the program carries an
// installer kind mark, else "{target}" alone.
std::vector<std::string> platform_keys(const std::string& target, const std::optional<std::string>& installer_kind);

// Nothing offered when the feed's version is not newer than `current`; the
// platform entry is only looked up for a newer release.
Result<FeedOffer> parse_release_feed(std::string_view body, const SemVer& current,
                                     const std::vector<std::string>& keys);

}  // namespace tarvex::updater
