#pragma once
// The shard web site's news and online status. Every call builds its own
// client, makes one request under one overall deadline, and never fails:
// a failure gives an empty list or no status (news also writes one line to
// standard error). Nothing is shared, cached or locked, so calls may overlap
// each other and a running update.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "base/version.hpp"
#include "site/site_records.hpp"

namespace tarvex {

inline constexpr unsigned NEWS_LIMIT = 4;
// From sending the request to the end of its body: resolution, connect, TLS,
// redirects, head and body together.
inline constexpr std::chrono::milliseconds SITE_TIMEOUT{3000};
inline constexpr const char* SITE_USER_AGENT = "tarvex-launcher/" TARVEX_VERSION;
inline constexpr long SITE_MAX_REDIRECTS = 10;
// A reply the page needs is a few kilobytes; a bigger one is refused rather
// than held in memory.
inline constexpr std::size_t SITE_BODY_LIMIT = 1024 * 1024;

// At most `limit` items, in the site's order.
std::vector<Duyuru> fetch_news(std::string_view site, std::string_view dil, unsigned limit);

// Present even when the site's status holds neither field.
std::optional<Durum> fetch_status(std::string_view site, std::string_view dil);

}  // namespace tarvex
