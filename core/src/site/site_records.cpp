#include "site/site_records.hpp"

#include <algorithm>
#include <fmt/format.h>

#include "base/hex.hpp"
#include "base/json_reader.hpp"
#include "base/json_writer.hpp"
#include "base/utf8.hpp"
#include "platform/env.hpp"

namespace tarvex {

namespace {

constexpr json::FieldSpec DUYURU_FIELDS[] = {
    {"date", true}, {"title", true}, {"summary", false}, {"image", false}, {"url", false},
};
constexpr json::RecordSpec DUYURU{"Duyuru", DUYURU_FIELDS};

constexpr json::FieldSpec YANIT_FIELDS[] = {{"items", false}};
constexpr json::RecordSpec YANIT{"DuyuruYaniti", YANIT_FIELDS};

constexpr json::FieldSpec DURUM_FIELDS[] = {{"online", false}, {"up", false}};
constexpr json::RecordSpec DURUM{"Durum", DURUM_FIELDS};

Status read_duyuru(json::Reader& r, Duyuru& d) {
    return r.read_record(DUYURU, [&](std::size_t i) -> Status {
        switch (i) {
            case 0: return r.read_string(d.date);
            case 1: return r.read_string(d.title);
            case 2: return r.read_optional_string(d.summary);
            case 3: return r.read_optional_string(d.image);
            default: return r.read_optional_string(d.url);
        }
    });
}

Status read_yanit(json::Reader& r, DuyuruYaniti& y) {
    return r.read_record(YANIT, [&](std::size_t) -> Status {
        y.items.clear();
        return r.read_seq([&]() -> Status {
            Duyuru d;
            TRY(read_duyuru(r, d));
            y.items.push_back(std::move(d));
            return {};
        });
    });
}

Status read_durum(json::Reader& r, Durum& d) {
    return r.read_record(DURUM, [&](std::size_t i) -> Status {
        if (i == 0) return r.read_optional(d.online, [&](std::uint32_t& v) { return r.read_uint(v); });
        return r.read_optional(d.up, [&](bool& v) { return r.read_bool(v); });
    });
}

// "{what} at line {} column {}", positioned as the reader positions its own.
Error text_error(std::string_view body, std::string_view what, std::size_t pos) {
    const auto head = body.substr(0, pos);
    const auto nl = head.rfind('\n');
    const std::size_t line_start = nl == std::string_view::npos ? 0 : nl + 1;
    const auto line = 1 + std::count(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(line_start), '\n');
    return Error(fmt::format("{} at line {} column {}", what, line, pos - line_start));
}

// The UTF-16 unit of the "\uXXXX" escape whose digits start at `i`; the
// reader has checked the digits already.
unsigned hex_unit(std::string_view s, std::size_t i) {
    unsigned v = 0;
    for (std::size_t k = 0; k < 4; ++k) v = v * 16 + static_cast<unsigned>(hex_digit_value(s[i + k]));
    return v;
}

// The reader checks the strings it keeps; a skipped field's value is only
// checked for its form. A site reply must be JSON text throughout, so every
// string of a body the reader accepted is checked here for UTF-8 and for
// surrogate escapes that come in pairs.
Status check_all_strings(std::string_view body) {
    std::size_t i = 0;
    while (i < body.size()) {
        if (body[i] != '"') {
            ++i;
            continue;
        }
        std::size_t run = ++i;
        for (;;) {
            const char c = body[i];
            if (c == '"' || c == '\\') {
                if (!is_valid_utf8(body.substr(run, i - run)))
                    return fail(text_error(body, "invalid unicode code point", i));
                if (c == '"') {
                    ++i;
                    break;
                }
                if (body[i + 1] == 'u') {
                    const unsigned unit = hex_unit(body, i + 2);
                    if (unit >= 0xDC00 && unit <= 0xDFFF)
                        return fail(text_error(body, "lone leading surrogate in hex escape", i + 6));
                    if (unit >= 0xD800 && unit <= 0xDBFF) {
                        const bool paired = i + 12 <= body.size() && body[i + 6] == '\\' && body[i + 7] == 'u' &&
                                            hex_unit(body, i + 8) >= 0xDC00 && hex_unit(body, i + 8) <= 0xDFFF;
                        if (!paired) return fail(text_error(body, "lone leading surrogate in hex escape", i + 6));
                        i += 6;
                    }
                    i += 6;
                } else {
                    i += 2;
                }
                run = i;
                continue;
            }
            ++i;
        }
    }
    return {};
}

template <class T, class F>
Result<T> decode_whole(std::string_view body, F read) {
    json::Reader r(body);
    T out;
    TRY(read(r, out));
    TRY(r.finish());
    TRY(check_all_strings(body));
    return out;
}

}  // namespace

Result<DuyuruYaniti> decode_duyuru_yaniti(std::string_view body) {
    return decode_whole<DuyuruYaniti>(body, read_yanit);
}

Result<Durum> decode_durum(std::string_view body) { return decode_whole<Durum>(body, read_durum); }

std::string news_json(const std::vector<Duyuru>& items) {
    json::Writer w(json::Writer::Layout::Compact);
    w.begin_array();
    for (const Duyuru& d : items) {
        w.begin_object();
        w.key("date");
        w.string(d.date);
        w.key("title");
        w.string(d.title);
        w.key("summary");
        w.optional_string(d.summary);
        w.key("image");
        w.optional_string(d.image);
        w.key("url");
        w.optional_string(d.url);
        w.end_object();
    }
    w.end_array();
    return std::move(w).take();
}

std::string status_json(const std::optional<Durum>& status) {
    json::Writer w(json::Writer::Layout::Compact);
    if (!status) {
        w.null();
        return std::move(w).take();
    }
    w.begin_object();
    w.key("online");
    if (status->online)
        w.uint(*status->online);
    else
        w.null();
    w.key("up");
    if (status->up)
        w.boolean(*status->up);
    else
        w.null();
    w.end_object();
    return std::move(w).take();
}

}  // namespace tarvex
