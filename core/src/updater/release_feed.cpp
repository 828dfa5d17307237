/*
 * Turns the release feed's JSON into an offer for the running program. The caller supplies the
 * platform keys in order of preference, and parsing checks the general fields, compares versions
 * and only then looks for a matching entry. A malformed feed is an error, whereas a newer version
 * without a matching entry is a normal result that carries its own message.
 */
#include "updater/release_feed.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace tarvex::updater {

std::vector<std::string> platform_keys(const std::string& target, const std::optional<std::string>& installer_kind) {
    // The specific key goes first because the lookup stops at the first match: "linux-x86_64" with
    // kind "deb" gives "linux-x86_64-deb", then "linux-x86_64". An empty kind counts as none.
    if (installer_kind && !installer_kind->empty()) return {fmt::format("{}-{}", target, *installer_kind), target};
    return {target};
}

namespace {

using nlohmann::json;

Error feed_error(std::string_view why) { return Error(fmt::format("the release JSON is invalid: {}", why)); }
auto bad_feed(std::string_view why) { return fail(feed_error(why)); }

// A text or null; anything else is a fault of the feed.
Result<std::optional<std::string>> optional_text(const json& feed, const char* key) {
    const auto it = feed.find(key);
    // A missing key and an explicit null both become an empty optional.
    if (it == feed.end() || it->is_null()) return std::optional<std::string>{};
    if (!it->is_string()) return fail(feed_error(fmt::format("`{}` is not a string", key)));
    return std::optional<std::string>(it->get<std::string>());
}

std::string quoted_list(const std::vector<std::string>& keys) {
    std::string out = "[";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i) out += ", ";
        // Dumping through JSON adds the quotes and escapes, giving a list such as ["a", "b"].
        out += json(keys[i]).dump();
    }
    return out + "]";
}

}  // namespace

Result<FeedOffer> parse_release_feed(std::string_view body, const SemVer& current,
                                     const std::vector<std::string>& keys) {
    json feed;
    try {
        // The parser throws on bad syntax; catching here keeps the failure inside the Result.
        feed = json::parse(body.begin(), body.end());
    } catch (const json::exception& e) {
        return bad_feed(e.what());
    }
    if (!feed.is_object()) return bad_feed("not an object");
    const auto version = feed.find("version");
    if (version == feed.end() || !version->is_string()) return bad_feed("`version` is missing or not a string");
    auto parsed = SemVer::parse(version->get<std::string>());
    if (!parsed) return bad_feed(parsed.error().message);
    // Read before the version comparison, so a wrong type here fails even a feed that offers
    // nothing new.
    auto notes = TRY(optional_text(feed, "notes"));
    auto pub_date = TRY(optional_text(feed, "pub_date"));
    const auto platforms = feed.find("platforms");
    if (platforms == feed.end() || !platforms->is_object()) return bad_feed("`platforms` is missing or not an object");

    // Both fields stay empty, which tells "nothing newer" apart from a missing platform.
    if (!newer_than(*parsed, current)) return FeedOffer{};

    // The first key present decides. If its entry is malformed the feed is rejected, and later
    // keys are not tried.
    for (const auto& key : keys) {
        const auto entry = platforms->find(key);
        if (entry == platforms->end()) continue;
        if (!entry->is_object()) return bad_feed(fmt::format("the platform `{}` is not an object", key));
        const auto url = entry->find("url");
        const auto signature = entry->find("signature");
        if (url == entry->end() || !url->is_string())
            return bad_feed(fmt::format("the platform `{}` has no `url` string", key));
        if (signature == entry->end() || !signature->is_string())
            return bad_feed(fmt::format("the platform `{}` has no `signature` string", key));
        Release r;
        // Moving out inside the loop is sound because this pass always returns.
        r.version = std::move(*parsed);
        r.notes = std::move(notes);
        r.pub_date = std::move(pub_date);
        r.url = url->get<std::string>();
        r.signature = signature->get<std::string>();
        return FeedOffer{.release = std::move(r), .platform_missing = {}};
    }
    if (keys.size() == 1)
        return FeedOffer{.release = {},
                         .platform_missing = Error(fmt::format(
                             "the platform `{}` was not found in the response `platforms` object", keys[0]))};
    return FeedOffer{
        .release = {},
        .platform_missing = Error(fmt::format(
            "None of the fallback platforms `{}` were found in the response `platforms` object", quoted_list(keys)))};
}

}  // namespace tarvex::updater
