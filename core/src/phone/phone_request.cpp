#include "phone/phone_request.hpp"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/crypto.h>
#include <vector>

#include "base/ascii_case.hpp"
#include "base/hex.hpp"
#include "base/utf8.hpp"
#include "base/white_space.hpp"
#include "platform/env.hpp"
#include "platform/file_info.hpp"
#include "platform/file_read.hpp"

namespace tarvex {
namespace {

// Reads lines through an 8 KiB buffer; after the head limit the data ends.
struct HeadReader {
    HeadReader(const platform::Socket& c, const platform::WaitBounds& b) : conn(c), bounds(b) {}

    const platform::Socket& conn;
    const platform::WaitBounds& bounds;
    std::size_t left = PHONE_HEAD_LIMIT;
    std::size_t pos = 0, len = 0;
    char buf[PHONE_READ_BUFFER];

    // Up to and including the next LF, or to the end of the data (then possibly
    // empty). False on a read error or the receive timeout.
    bool read_line(std::string& line) {
        line.clear();
        for (;;) {
            if (pos == len) {
                if (left == 0) return true;
                const long n = platform::recv_some(conn, buf, std::min(sizeof buf, left), bounds);
                if (n < 0) return false;
                if (n == 0) return true;
                left -= static_cast<std::size_t>(n);
                pos = 0;
                len = static_cast<std::size_t>(n);
            }
            const void* nl = std::memchr(buf + pos, '\n', len - pos);
            const std::size_t take =
                nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - (buf + pos)) + 1 : len - pos;
            line.append(buf + pos, take);
            pos += take;
            if (nl) return true;
        }
    }
};

// The token is a secret from the network: compared in time that does not
// depend on where the first wrong byte is.
bool has_token_prefix(std::string_view target, std::string_view prefix) {
    return target.size() >= prefix.size() && CRYPTO_memcmp(target.data(), prefix.data(), prefix.size()) == 0;
}

// The answer of one connection: sends wait for a phone that reads slowly,
// but not for one that has stopped reading. The answer itself goes out also
// after a stop of the server; a file's body stops there.
struct Reply {
    const platform::Socket& conn;
    platform::WaitBounds answer;
    platform::WaitBounds body;
    bool send(std::string_view data) const { return platform::send_all(conn, data, answer); }
    bool send_body(std::string_view data) const { return platform::send_all(conn, data, body); }
};

void send_404(const Reply& out) {
    out.send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

void serve_file(const Reply& out, PhoneShared& shared, const PhonePath& entry, std::optional<std::uint64_t> range) {
    // Beneath the served folder, no link followed at any step. O_NONBLOCK
    // keeps a FIFO swapped in after the listing from blocking the open.
    auto opened = platform::open_file_beneath(shared.root, entry.rel, O_RDONLY | O_NONBLOCK);
    if (!opened) return send_404(out);
    const platform::UniqueFd file = std::move(*opened);
    const auto info = platform::fd_info(file.get());
    if (!info) return;
    if (!info->is_regular) return send_404(out);
    const std::uint64_t size = info->size;

    std::uint64_t start = 0;
    std::string head;
    if (range && size > 0) {
        if (*range >= size) {
            out.send(
                fmt::format("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */{}\r\n"
                            "Content-Length: 0\r\nConnection: close\r\n\r\n",
                            size));
            return;
        }
        start = *range;
        head = fmt::format(
            "HTTP/1.1 206 Partial Content\r\nContent-Type: application/octet-stream\r\nContent-Length: {}\r\n"
            "Content-Range: bytes {}-{}/{}\r\nAccept-Ranges: bytes\r\nConnection: close\r\n\r\n",
            size - start, start, size - 1, size);
    } else {
        head = fmt::format(
            "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: {}\r\n"
            "Accept-Ranges: bytes\r\nConnection: close\r\n\r\n",
            size);
    }
    if (!out.send(head)) return;

    std::uint64_t offset = start;
    std::uint64_t remaining = size - start;
    std::vector<char> block(static_cast<std::size_t>(std::min<std::uint64_t>(remaining, PHONE_BODY_BLOCK)));
    while (remaining > 0) {
        if (shared.stopped.load()) return;
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, block.size()));
        const auto got = platform::read_at(file.get(), reinterpret_cast<unsigned char*>(block.data()), want, offset);
        if (!got || *got == 0) return;
        const std::size_t n = *got;
        if (!out.send_body(std::string_view(block.data(), n))) return;
        offset += n;
        remaining -= static_cast<std::uint64_t>(n);
        // Contact before the count: whoever sees the bytes counted sees the contact too.
        shared.touch();
        shared.sent.fetch_add(static_cast<std::uint64_t>(n));
    }
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = hex_digit_value(text[i + 1]), lo = hex_digit_value(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    if (!is_valid_utf8(out)) return std::nullopt;
    return out;
}

std::optional<std::uint64_t> phone_range_start(std::string_view value) {
    constexpr std::string_view prefix = "bytes=";
    if (!value.starts_with(prefix)) return std::nullopt;
    value.remove_prefix(prefix.size());
    if (value.size() < 2 || value.back() != '-') return std::nullopt;
    value.remove_suffix(1);
    for (char c : value)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t j = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), j);
    if (ec != std::errc() || end != value.data() + value.size()) return std::nullopt;
    return j;
}

void handle_phone_request(platform::Socket conn, std::shared_ptr<PhoneShared> shared) {
    // Non-blocking, with every wait bounded. A request already on its way
    // when the server stops is still read and answered (within the receive
    // timeout); a file's body watches the stop flag, so a stop ends every
    // transfer at once, whatever its phone does.
    if (!platform::set_nonblocking(conn, true)) return;
    const platform::WaitBounds reading{nullptr, shared->recv_timeout};
    const Reply out{conn, {nullptr, shared->send_stall_limit}, {&shared->stopped, shared->send_stall_limit}};
    HeadReader reader(conn, reading);

    // Lines go on only as valid UTF-8, so the split and trims below see no
    // byte that base's white-space reading would take as plain text.
    std::string request_line;
    if (!reader.read_line(request_line) || !is_valid_utf8(request_line)) return;

    std::optional<std::uint64_t> range;
    std::string line;
    for (;;) {
        if (!reader.read_line(line) || !is_valid_utf8(line)) return;
        if (line.empty() || line == "\n" || line == "\r\n") break;
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string_view view(line);
        if (!ascii_iequals(trim_white_space(view.substr(0, colon)), "range")) continue;
        range = phone_range_start(trim_white_space(view.substr(colon + 1)));
    }

    const auto w = split_at_white_space(request_line);
    if (w.size() < 2 || w[0] != "GET") return send_404(out);
    const std::string prefix = "/" + shared->token + "/";
    const std::string_view target = w[1];
    if (!has_token_prefix(target, prefix)) return send_404(out);

    shared->touch();
    const std::string_view route = target.substr(prefix.size());
    if (route == "list") {
        shared->done.store(false);
        shared->sent.store(0);
        out.send(
            fmt::format("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                        "Content-Length: {}\r\nConnection: close\r\n\r\n{}",
                        shared->list_json.size(), shared->list_json));
        return;
    }
    if (route == "done") {
        shared->done.store(true);
        out.send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    if (route.starts_with("f/")) {
        const auto rel = percent_decode(route.substr(2));
        if (!rel) return send_404(out);
        const auto it = shared->paths.find(*rel);
        if (it == shared->paths.end()) return send_404(out);
        return serve_file(out, *shared, it->second, range);
    }
    send_404(out);
}

}  // namespace tarvex
