/*
 * Turns a text into a QR code and the code into an SVG drawing. encode_qr tries three version
 * ranges in turn: for each, optimal_qr_segments finds the cheapest split of the text by dynamic
 * programming, and the encoder library then picks the smallest version in the range that fits.
 * qr_svg draws the finished modules as a single path. No state is kept between calls.
 */
#include "phone/qr_svg.hpp"

#include <fmt/format.h>
#include <limits>
#include <stdexcept>

namespace tarvex {

using qrcodegen::QrCode;
using qrcodegen::QrSegment;

Error qr_error(QrError e) {
    const char* name = "DataTooLong";
    switch (e) {
        case QrError::DataTooLong: name = "DataTooLong"; break;
        case QrError::InvalidVersion: name = "InvalidVersion"; break;
        case QrError::UnsupportedCharacterSet: name = "UnsupportedCharacterSet"; break;
        case QrError::InvalidEciDesignator: name = "InvalidEciDesignator"; break;
        case QrError::InvalidCharacter: name = "InvalidCharacter"; break;
    }
    return Error(fmt::format("QR: {}", name));
}

namespace {

// The values index `cc` and are stored in `how`, so they must stay 0 to 2.
enum Mode { NUMERIC = 0, ALNUM = 1, BYTE = 2 };

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) {
    return is_digit(c) || (c >= 'A' && c <= 'Z') || c == ' ' || c == '$' || c == '%' || c == '*' || c == '+' ||
           c == '-' || c == '.' || c == '/' || c == ':';
}

const QrSegment::Mode& mode_of(int m) {
    return m == NUMERIC ? QrSegment::Mode::NUMERIC : m == ALNUM ? QrSegment::Mode::ALPHANUMERIC : QrSegment::Mode::BYTE;
}

// Digits pack three to 10 bits, with 7 for two left over and 4 for one; alphanumeric pairs take 11
// bits and a single one 6. Eight digits: 8 / 3 * 10 + 7 = 27 bits.
long data_bits(int m, long n) {
    if (m == NUMERIC) return n / 3 * 10 + (n % 3 == 2 ? 7 : n % 3 == 1 ? 4 : 0);
    if (m == ALNUM) return n / 2 * 11 + (n % 2) * 6;
    return n * 8;
}

}  // namespace

std::vector<QrSegment> optimal_qr_segments(std::string_view text, int version) {
    const long n = static_cast<long>(text.size());
    constexpr long INF = std::numeric_limits<long>::max() / 2;
    long cc[3];
    for (int m = 0; m < 3; ++m) cc[m] = mode_of(m).numCharCountBits(version);
    // best[j]: fewest bits for text[0, j); from[j] and how[j] give its last segment.
    std::vector<long> best(static_cast<std::size_t>(n) + 1, INF), from(best.size(), 0), how(best.size(), BYTE);
    best[0] = 0;
    for (long j = 1; j <= n; ++j) {
        bool numeric = true, alnum = true;
        // The last segment grows backwards from j, so both flags need only the newly added
        // character; once false they stay false for longer pieces.
        for (long i = j - 1; i >= 0; --i) {
            const char c = text[static_cast<std::size_t>(i)];
            numeric = numeric && is_digit(c);
            alnum = alnum && is_alnum(c);
            if (best[static_cast<std::size_t>(i)] >= INF) continue;
            for (int m = 0; m < 3; ++m) {
                if ((m == NUMERIC && !numeric) || (m == ALNUM && !alnum)) continue;
                // With an 8-bit count field the limit is 1 << 8 = 256, so a byte piece of 255
                // passes and one of 256 must be split.
                if (j - i >= (1L << cc[m])) continue;  // the count field cannot hold it
                // The 4 is the mode indicator ahead of the count field. "12345" at version 1 costs
                // 4 + 10 + 17 = 31 bits as digits but 4 + 8 + 40 = 52 as bytes.
                const long cost = best[static_cast<std::size_t>(i)] + 4 + cc[m] + data_bits(m, j - i);
                if (cost < best[static_cast<std::size_t>(j)]) {
                    best[static_cast<std::size_t>(j)] = cost;
                    from[static_cast<std::size_t>(j)] = i;
                    how[static_cast<std::size_t>(j)] = m;
                }
            }
        }
    }
    std::vector<QrSegment> segs;
    if (n > 0 && best[static_cast<std::size_t>(n)] >= INF) {
        // Longer than any count field: one byte segment, which the encoder refuses.
        segs.push_back(QrSegment::makeBytes(std::vector<std::uint8_t>(text.begin(), text.end())));
        return segs;
    }
    // Follows the stored starts from the end of the text to 0, so the segments come out last first
    // and are reversed on return. An empty text gives no segments.
    for (long j = n; j > 0; j = from[static_cast<std::size_t>(j)]) {
        const auto i = static_cast<std::size_t>(from[static_cast<std::size_t>(j)]);
        const std::string piece(text.substr(i, static_cast<std::size_t>(j) - i));
        switch (how[static_cast<std::size_t>(j)]) {
            case NUMERIC: segs.push_back(QrSegment::makeNumeric(piece.c_str())); break;
            case ALNUM: segs.push_back(QrSegment::makeAlphanumeric(piece.c_str())); break;
            default: segs.push_back(QrSegment::makeBytes(std::vector<std::uint8_t>(piece.begin(), piece.end())));
        }
    }
    return {segs.rbegin(), segs.rend()};
}

Result<QrCode> encode_qr(std::string_view text) {
    // The count fields widen at versions 10 and 27, so each range has its own best mix.
    constexpr int ranges[3][2] = {{1, 9}, {10, 26}, {27, 40}};
    for (const auto& r : ranges) {
        try {
            // The split made for r[0] holds for the whole range because the count widths are equal
            // within it. The -1 leaves the mask to the library, and `false` keeps it from raising
            // the correction level.
            return QrCode::encodeSegments(optimal_qr_segments(text, r[0]), QrCode::Ecc::MEDIUM, r[0], r[1], -1, false);
        } catch (const qrcodegen::data_too_long&) {
            // This handler must stand before the one for std::exception, which would otherwise end
            // the search at the first range that is too small.
            continue;
        } catch (const std::invalid_argument&) {
            return fail(qr_error(QrError::InvalidVersion));
        } catch (const std::exception&) {
            return fail(qr_error(QrError::DataTooLong));
        }
    }
    return fail(qr_error(QrError::DataTooLong));
}

std::string qr_svg(const QrCode& qr) {
    constexpr int QUIET = 4;
    constexpr int MIN_PIXELS = 220;
    const int n = qr.getSize();
    const int cells = n + 2 * QUIET;
    // Rounds up to whole pixels per module: 29 modules make 37 cells, (220 + 36) / 37 = 6, and so
    // a drawing 222 pixels wide.
    const int m = std::max(1, (MIN_PIXELS + cells - 1) / cells);
    const int px = cells * m;
    std::string out = fmt::format(
        "<?xml version=\"1.0\" standalone=\"yes\"?>"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"{0}\" height=\"{0}\" "
        "viewBox=\"0 0 {0} {0}\" shape-rendering=\"crispEdges\">"
        "<path d=\"M0 0h{0}v{0}H0z\" fill=\"#fff\"/><path fill=\"#000\" d=\"",
        px);
    // One rectangle per horizontal run of dark modules.
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n;) {
            if (!qr.getModule(x, y)) {
                ++x;
                continue;
            }
            int run = 1;
            while (x + run < n && qr.getModule(x + run, y)) ++run;
            // With m = 6, a run of 7 at the top left corner becomes "M24 24h42v6h-42z".
            fmt::format_to(std::back_inserter(out), "M{} {}h{}v{}h-{}z", (x + QUIET) * m, (y + QUIET) * m, run * m, m,
                           run * m);
            x += run;
        }
    }
    out += "\"/></svg>";
    return out;
}

}  // namespace tarvex
