#pragma once
// Asking the release feed whether a newer release is offered.
#include "updater/release_feed.hpp"
#include "updater/updater.hpp"

namespace tarvex::updater {

inline constexpr const char* FEED_FETCH_FAILED = "Could not fetch a valid release JSON from the remote";
// A feed is a few hundred bytes; anything far bigger is not one.
inline constexpr std::size_t FEED_BODY_LIMIT = 4 * 1024 * 1024;

// Nothing offered when the feed has nothing newer (a 204 reply included). The feed
// addresses are tried in order; the last one's failure is returned when none
// gives an answer.
Result<FeedOffer> check_for_update(const Updater& updater);

}  // namespace tarvex::updater
