#pragma once
// Downloading a release into a new temporary file beside the executable and
// checking its signature.
#include <cstdint>
#include <functional>
#include <optional>

#include "updater/release_feed.hpp"
#include "updater/staged_release.hpp"
#include "updater/updater.hpp"

namespace tarvex::updater {

// Each received piece: its length and the response's content length (the same
// in every call of one download), before the piece joins the content.
using PieceFn = std::function<void(std::size_t length, std::optional<std::uint64_t> content_length)>;
// Once after the last piece, before the signature check.
using FinishFn = std::function<void()>;

// The whole content, only when its signature verifies under the updater's key.
// A declared length over `updater.max_download` is refused before the body is
// read, and the body is cut off as soon as it passes that size; the file is
// removed on every failure.
Result<StagedRelease> download_release(const Updater& updater, const Release& release, const PieceFn& on_piece,
                                       const FinishFn& on_finish);

}  // namespace tarvex::updater
