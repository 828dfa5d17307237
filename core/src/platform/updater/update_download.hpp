#pragma once
// Downloading a release into memory and checking its signature.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/updater/release_feed.hpp"
#include "platform/updater/updater.hpp"

namespace tarvex::platform {

// Each received piece: its length and the response's content length (the same
// in every call of one download), before the piece joins the content.
using PieceFn = std::function<void(std::size_t length, std::optional<std::uint64_t> content_length)>;
// Once after the last piece, before the signature check.
using FinishFn = std::function<void()>;

// The whole content, only when its signature verifies under the updater's key.
Result<std::vector<unsigned char>> download_release(const Updater& updater, const Release& release,
                                                    const PieceFn& on_piece, const FinishFn& on_finish);

}  // namespace tarvex::platform
