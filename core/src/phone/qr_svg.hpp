#pragma once
// The QR code of the phone address and its SVG drawing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <qrcodegen.hpp>

#include "base/error.hpp"

namespace tarvex {

enum class QrError : std::uint8_t {
    DataTooLong,
    InvalidVersion,
    UnsupportedCharacterSet,
    InvalidEciDesignator,
    InvalidCharacter,
};

// "QR: {}" with the error's name: the message of a failed encode_qr.
Error qr_error(QrError e);

// The shortest mix of numeric, alphanumeric and byte segments for `text` at
// the character-count widths of `version`.
std::vector<qrcodegen::QrSegment> optimal_qr_segments(std::string_view text, int version);

// Level M, never raised; the smallest version 1..40 that holds the text.
Result<qrcodegen::QrCode> encode_qr(std::string_view text);

// Black modules on white, a quiet zone of 4 modules, at least 220 pixels square.
std::string qr_svg(const qrcodegen::QrCode& qr);

}  // namespace tarvex
