/*
 * Reads JSON text straight into the caller's variables, without building a tree. A single cursor,
 * pos_, moves forward through in_: the read_ methods skip white space with peek_ws, choose by the
 * byte found there and pass on to the parse_ methods. Arrays, maps, records and tuples call back
 * for each item, and the callback must read exactly one value. Faults come back as errors with
 * line and column; the cursor then stays where reading stopped, so the reader can't simply go on
 * after one.
 */
#include "base/json_reader.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fmt/format.h>

#include "base/hex.hpp"
#include "base/utf8.hpp"

namespace tarvex::json {

namespace {

bool is_ws(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Takes a code point up to 0x10FFFF that isn't a surrogate; parse_escape sees to both. U+00E9
// takes the second branch: 0xE9 >> 6 is 3, giving 0xC3, and the low six bits 0x29 give 0xA9.
void push_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Shortest text that reads back as the same double, always with a decimal
// point or an exponent so that it reads as a floating-point number.
std::string float_text(double f) {
    std::string s = fmt::format("{}", f);
    // fmt writes 1e+20; the plus sign is dropped to give 1e20.
    if (auto e = s.find("e+"); e != std::string::npos) s.erase(e + 1, 1);
    // 3.0 is formatted as "3" and becomes "3.0". The letters in the set keep exponents, "inf" and
    // "nan" as they are.
    if (s.find_first_of(".eni") == std::string::npos) s += ".0";
    return s;
}

// The quoted form of a string as it appears in a value description.
std::string quoted(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7F)
                    out += fmt::format("\\u{{{:x}}}", c);
                else
                    out.push_back(static_cast<char>(c));
        }
    }
    out += '"';
    return out;
}

// Depth guard for nested arrays and objects.
struct Nest {
    int& left;
    // Gives back the level that enter() took, also when TRY leaves the function early. Create it
    // only after enter() has succeeded, because a refused enter() has already restored the count.
    ~Nest() { ++left; }
};

}  // namespace

Error Reader::error_at(std::string_view what, std::size_t pos) const {
    // peek_error() asks for one past the cursor, which at the end of the text lies outside it.
    pos = std::min(pos, in_.size());
    const auto head = in_.substr(0, pos);
    const auto nl = head.rfind('\n');
    const std::size_t line_start = nl == std::string_view::npos ? 0 : nl + 1;
    const auto line = 1 + std::count(head.begin(), head.begin() + line_start, '\n');
    return Error(fmt::format("{} at line {} column {}", what, line, pos - line_start));
}

Error Reader::error(std::string_view what) const { return error_at(what, pos_); }
// For a byte that was looked at but not consumed. error() is for use after the cursor has passed
// the faulty byte, so both name the same column.
Error Reader::peek_error(std::string_view what) const { return error_at(what, pos_ + 1); }

// Leaves the cursor on the byte it returns, so the caller must step over it. An empty result means
// the end of the text.
std::optional<unsigned char> Reader::peek_ws() {
    while (pos_ < in_.size() && is_ws(static_cast<unsigned char>(in_[pos_]))) ++pos_;
    if (pos_ >= in_.size()) return std::nullopt;
    return static_cast<unsigned char>(in_[pos_]);
}

Status Reader::enter() {
    // The level that would bring the count to 0 is refused: a count of 128 allows 127 nested
    // containers. This bounds the recursion and with it the stack.
    if (--depth_left_ == 0) {
        ++depth_left_;
        return std::unexpected(peek_error("recursion limit exceeded"));
    }
    return {};
}

// Expects the first letter to be consumed already. It doesn't look at what follows the word: in
// "nullx" the x is left for the next read to refuse.
Status Reader::parse_ident(std::string_view rest) {
    for (char want : rest) {
        if (pos_ >= in_.size()) return std::unexpected(error("EOF while parsing a value"));
        if (in_[pos_++] != want) return std::unexpected(error("expected ident"));
    }
    return {};
}

Result<std::uint16_t> Reader::hex_escape() {
    if (pos_ + 4 > in_.size()) {
        // Moved to the end so that the error points there and not at the start of the escape.
        pos_ = in_.size();
        return std::unexpected(error("EOF while parsing a string"));
    }
    std::uint16_t n = 0;
    for (int k = 0; k < 4; ++k) {
        const int d = hex_digit_value(in_[pos_++]);
        if (d < 0) return std::unexpected(error("invalid escape"));
        n = static_cast<std::uint16_t>((n << 4) | d);
    }
    return n;
}

// After a backslash. With `out` null the escape is only checked for form.
Status Reader::parse_escape(std::string* out) {
    if (pos_ >= in_.size()) return std::unexpected(error("EOF while parsing a string"));
    const char c = in_[pos_++];
    char plain;
    switch (c) {
        case '"': plain = '"'; break;
        case '\\': plain = '\\'; break;
        case '/': plain = '/'; break;
        case 'b': plain = '\b'; break;
        case 'f': plain = '\f'; break;
        case 'n': plain = '\n'; break;
        case 'r': plain = '\r'; break;
        case 't': plain = '\t'; break;
        case 'u': {
            auto n1 = TRY(hex_escape());
            // A skipped string needs no code point, so surrogates aren't paired here; the second
            // half of a pair is then read as an escape of its own.
            if (out == nullptr) return {};
            // The second half of a pair can't come first.
            if (n1 >= 0xDC00 && n1 <= 0xDFFF) return std::unexpected(error("lone leading surrogate in hex escape"));
            // Outside the range of first halves, the four digits are a whole code point.
            if (n1 < 0xD800 || n1 > 0xDBFF) {
                push_utf8(*out, n1);
                return {};
            }
            if (pos_ >= in_.size()) return std::unexpected(error("EOF while parsing a string"));
            if (in_[pos_++] != '\\') return std::unexpected(error("unexpected end of hex escape"));
            if (pos_ >= in_.size()) return std::unexpected(error("EOF while parsing a string"));
            if (in_[pos_++] != 'u') return std::unexpected(error("unexpected end of hex escape"));
            auto n2 = TRY(hex_escape());
            if (n2 < 0xDC00 || n2 > 0xDFFF) return std::unexpected(error("lone leading surrogate in hex escape"));
            // Each half carries ten bits. D83D and DE00 give 0x3D << 10 | 0x200 = 0xF600, and
            // adding 0x10000 makes U+1F600. The largest pair gives 0x10FFFF.
            push_utf8(*out, 0x10000 + ((static_cast<std::uint32_t>(n1 - 0xD800) << 10) |
                                       static_cast<std::uint32_t>(n2 - 0xDC00)));
            return {};
        }
        default: return std::unexpected(error("invalid escape"));
    }
    if (out != nullptr) out->push_back(plain);
    return {};
}

// After the opening quote.
Status Reader::parse_string(std::string* out, bool validate_utf8) {
    // Lets callers reuse one string for many keys, even after it was moved from.
    if (out != nullptr) out->clear();
    for (;;) {
        // Plain bytes are copied as one run up to the next quote, backslash or control character,
        // not one by one.
        const std::size_t run = pos_;
        while (pos_ < in_.size()) {
            const auto c = static_cast<unsigned char>(in_[pos_]);
            if (c == '"' || c == '\\' || c < 0x20) break;
            ++pos_;
        }
        if (out != nullptr) out->append(in_.data() + run, pos_ - run);
        if (pos_ >= in_.size()) return std::unexpected(error("EOF while parsing a string"));
        const auto c = static_cast<unsigned char>(in_[pos_++]);
        if (c == '"') break;
        if (c == '\\') {
            TRY(parse_escape(out));
            continue;
        }
        return std::unexpected(error("control character (\\u0000-\\u001F) found while parsing a string"));
    }
    // Checked on the finished text, because raw bytes from the input are copied without a look at
    // their encoding. Skipped strings have no output and go unchecked.
    if (validate_utf8 && out != nullptr && !is_valid_utf8(*out))
        return std::unexpected(error("invalid unicode code point"));
    return {};
}

// The cursor must be on '-' or a digit, as the first byte is read without a bounds check. Whole
// numbers come back as U64, or I64 when negative; a point, an exponent or too many digits makes
// F64. So 7 is U64, -7 is I64, and 7.0 and 7e0 are F64.
Result<Reader::Number> Reader::parse_number() {
    const std::size_t start = pos_;
    const bool negative = in_[pos_] == '-';
    if (negative) ++pos_;
    if (pos_ >= in_.size()) return std::unexpected(error("EOF while parsing a value"));
    const auto first = static_cast<unsigned char>(in_[pos_++]);
    std::uint64_t sig = 0;
    bool overflow = false;
    if (first == '0') {
        // A leading zero must stand alone: 0 and 0.5 pass, 01 doesn't.
        if (pos_ < in_.size() && is_digit(static_cast<unsigned char>(in_[pos_])))
            return std::unexpected(peek_error("invalid number"));
    } else if (first >= '1' && first <= '9') {
        sig = first - '0';
        while (pos_ < in_.size() && is_digit(static_cast<unsigned char>(in_[pos_]))) {
            const unsigned d = static_cast<unsigned char>(in_[pos_++]) - '0';
            // Tested before multiplying, so sig can't wrap. With sig 1844674407370955161 a next
            // digit of 5 still fits, as it gives UINT64_MAX, while 6 doesn't. After an overflow
            // the digits are only stepped over, and the value is read from the text below.
            if (!overflow && sig > (UINT64_MAX - d) / 10) overflow = true;
            if (!overflow) sig = sig * 10 + d;
        }
    } else {
        return std::unexpected(error("invalid number"));
    }
    bool is_float = overflow;
    if (pos_ < in_.size() && in_[pos_] == '.') {
        is_float = true;
        ++pos_;
        const std::size_t digits = pos_;
        while (pos_ < in_.size() && is_digit(static_cast<unsigned char>(in_[pos_]))) ++pos_;
        // At least one digit must follow the point, so "1." is refused.
        if (pos_ == digits) {
            if (pos_ < in_.size()) return std::unexpected(peek_error("invalid number"));
            return std::unexpected(peek_error("EOF while parsing a value"));
        }
    }
    if (pos_ < in_.size() && (in_[pos_] == 'e' || in_[pos_] == 'E')) {
        is_float = true;
        ++pos_;
        if (pos_ < in_.size() && (in_[pos_] == '+' || in_[pos_] == '-')) ++pos_;
        if (pos_ >= in_.size()) return std::unexpected(error("EOF while parsing a value"));
        if (!is_digit(static_cast<unsigned char>(in_[pos_++]))) return std::unexpected(error("invalid number"));
        while (pos_ < in_.size() && is_digit(static_cast<unsigned char>(in_[pos_]))) ++pos_;
    }
    Number n{};
    if (!is_float) {
        if (!negative) {
            n.kind = Number::U64;
            n.u = sig;
        } else if (sig == 0) {
            // An integer can't keep the sign of -0, so it becomes a double. As a result the
            // integer readers refuse "-0".
            n.kind = Number::F64;
            n.f = -0.0;
        } else if (sig <= (std::uint64_t{1} << 63)) {
            n.kind = Number::I64;
            // Negated while unsigned, where wrapping is defined. This also covers 2^63, which has
            // no positive int64 form and becomes INT64_MIN.
            n.i = static_cast<std::int64_t>(0 - sig);
        } else {
            // Below INT64_MIN only a double can hold it, with rounding.
            n.kind = Number::F64;
            n.f = -static_cast<double>(sig);
        }
        return n;
    }
    n.kind = Number::F64;
    const char* b = in_.data() + start;
    const char* e = in_.data() + pos_;
    double v = 0;
    // Reads the original text, sign included, and doesn't depend on the locale. The form was
    // checked above, so the whole span is a number.
    const auto r = std::from_chars(b, e, v);
    if (r.ec == std::errc::result_out_of_range) {
        // Tell overflow from underflow by the decimal magnitude of the text.
        std::string_view t(b, static_cast<std::size_t>(e - b));
        if (t.front() == '-') t.remove_prefix(1);
        const auto epos = t.find_first_of("eE");
        std::string_view mant = t.substr(0, epos);
        long long exp10 = 0;
        if (epos != std::string_view::npos) {
            auto ex = t.substr(epos + 1);
            const bool eneg = !ex.empty() && ex.front() == '-';
            if (!ex.empty() && (ex.front() == '-' || ex.front() == '+')) ex.remove_prefix(1);
            for (char c : ex) {
                // The cap keeps an exponent of very many digits from overflowing exp10, and is
                // still far outside what a double can hold.
                exp10 = std::min<long long>(exp10 * 10 + (c - '0'), 1'000'000'000LL);
            }
            if (eneg) exp10 = -exp10;
        }
        // Position of the first significant digit relative to the point.
        const auto dot = mant.find('.');
        const std::string_view ip = mant.substr(0, dot);
        const std::string_view fp = dot == std::string_view::npos ? std::string_view{} : mant.substr(dot + 1);
        long long mag;
        // mag is the power of ten for the value written as 0.d…: 123.4 gives 3 and 0.001 gives -2.
        if (const auto nz = ip.find_first_not_of('0'); nz != std::string_view::npos) {
            mag = static_cast<long long>(ip.size() - nz);
        } else {
            const auto fz = fp.find_first_not_of('0');
            mag = fz == std::string_view::npos ? -1'000'000'000LL : -static_cast<long long>(fz);
        }
        // 1e400 has mag 1 and exponent 400, a sum above 0, so it is too large. 1e-400 sums to
        // -399, so it is too small and becomes zero with its sign kept.
        if (mag + exp10 > 0) return std::unexpected(error("number out of range"));
        v = negative ? -0.0 : 0.0;
    } else if (r.ec != std::errc() || !std::isfinite(v)) {
        return std::unexpected(error("number out of range"));
    }
    n.f = v;
    return n;
}

// Reads the unwanted value in order to name it, so a malformed value reports its own syntax error
// instead of the type. Arrays and objects are named by their first byte and not consumed. A 12
// where text is due gives "invalid type: integer `12`, expected a string".
Error Reader::invalid_type(std::string_view expected) {
    auto found = peek_ws();
    if (!found) return peek_error("EOF while parsing a value");
    std::string desc;
    switch (*found) {
        case 'n':
            ++pos_;
            if (auto s = parse_ident("ull"); !s) return s.error();
            desc = "null";
            break;
        case 't':
            ++pos_;
            if (auto s = parse_ident("rue"); !s) return s.error();
            desc = "boolean `true`";
            break;
        case 'f':
            ++pos_;
            if (auto s = parse_ident("alse"); !s) return s.error();
            desc = "boolean `false`";
            break;
        case '"': {
            ++pos_;
            std::string s;
            if (auto st = parse_string(&s, true); !st) return st.error();
            desc = "string " + quoted(s);
            break;
        }
        case '[': desc = "sequence"; break;
        case '{': desc = "map"; break;
        default:
            if (*found == '-' || is_digit(*found)) {
                auto n = parse_number();
                if (!n) return n.error();
                if (n->kind == Number::U64)
                    desc = fmt::format("integer `{}`", n->u);
                else if (n->kind == Number::I64)
                    desc = fmt::format("integer `{}`", n->i);
                else
                    desc = fmt::format("floating point `{}`", float_text(n->f));
                break;
            }
            return peek_error("expected value");
    }
    return error(fmt::format("invalid type: {}, expected {}", desc, expected));
}

// On false only white space has been consumed, so the caller can go on to read the value itself.
// The end of the text also gives false and is left for that next read to report.
Result<bool> Reader::take_null() {
    auto c = peek_ws();
    if (!c || *c != 'n') return false;
    ++pos_;
    TRY(parse_ident("ull"));
    return true;
}

// On a failure inside the string, out may already hold its first part.
Status Reader::read_string(std::string& out) {
    auto c = peek_ws();
    if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
    if (*c != '"') return std::unexpected(invalid_type("a string"));
    ++pos_;
    return parse_string(&out, true);
}

Status Reader::read_optional_string(std::optional<std::string>& out) {
    return read_optional(out, [&](std::string& s) { return read_string(s); });
}

// kind is only the type's name for messages; the limit is max. With max 255, 256 and -1 are an
// invalid value, while 3.0 is an invalid type although it is whole. out is set only on success.
Status Reader::read_unsigned(std::uint64_t& out, std::uint64_t max, const char* kind) {
    auto c = peek_ws();
    if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
    if (*c != '-' && !is_digit(*c)) return std::unexpected(invalid_type(kind));
    auto n = TRY(parse_number());
    switch (n.kind) {
        case Number::U64:
            if (n.u > max)
                return std::unexpected(error(fmt::format("invalid value: integer `{}`, expected {}", n.u, kind)));
            out = n.u;
            return {};
        case Number::I64:
            return std::unexpected(error(fmt::format("invalid value: integer `{}`, expected {}", n.i, kind)));
        case Number::F64: break;
    }
    return std::unexpected(error(fmt::format("invalid type: floating point `{}`, expected {}", float_text(n.f), kind)));
}

Status Reader::read_int64(std::int64_t& out) {
    auto c = peek_ws();
    if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
    if (*c != '-' && !is_digit(*c)) return std::unexpected(invalid_type("i64"));
    auto n = TRY(parse_number());
    switch (n.kind) {
        case Number::U64:
            // Positive numbers arrive as U64, so the upper limit has to be tested here; I64
            // results fit already.
            if (n.u > static_cast<std::uint64_t>(INT64_MAX))
                return std::unexpected(error(fmt::format("invalid value: integer `{}`, expected i64", n.u)));
            out = static_cast<std::int64_t>(n.u);
            return {};
        case Number::I64: out = n.i; return {};
        case Number::F64: break;
    }
    return std::unexpected(error(fmt::format("invalid type: floating point `{}`, expected i64", float_text(n.f))));
}

Status Reader::read_bool(bool& out) {
    auto c = peek_ws();
    if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
    if (*c == 't' || *c == 'f') {
        ++pos_;
        // c holds a copy of the first letter, so it still tells the two words apart after the
        // cursor has moved.
        TRY(parse_ident(*c == 't' ? "rue" : "alse"));
        out = *c == 't';
        return {};
    }
    return std::unexpected(invalid_type("a boolean"));
}

// Is there another element? Consumes the comma before it.
Result<bool> Reader::next_element(bool& first) {
    auto peek = peek_ws();
    if (!peek) return std::unexpected(peek_error("EOF while parsing a list"));
    if (*peek == ']') return false;
    if (first) {
        first = false;
        return true;
    }
    if (*peek != ',') return std::unexpected(peek_error("expected `,` or `]`"));
    ++pos_;
    auto after = peek_ws();
    if (!after) return std::unexpected(peek_error("EOF while parsing a value"));
    // Without this test "[1,]" would go on to look for an element at the bracket.
    if (*after == ']') return std::unexpected(peek_error("trailing comma"));
    return true;
}

// Is there another member? Consumes the comma and the key's opening quote.
Result<bool> Reader::next_key(bool& first) {
    auto peek = peek_ws();
    if (!peek) return std::unexpected(peek_error("EOF while parsing an object"));
    if (*peek == '}') return false;
    if (first) {
        first = false;
    } else {
        if (*peek != ',') return std::unexpected(peek_error("expected `,` or `}`"));
        ++pos_;
        peek = peek_ws();
        if (!peek) return std::unexpected(peek_error("EOF while parsing a value"));
        if (*peek == '}') return std::unexpected(peek_error("trailing comma"));
    }
    if (*peek != '"') return std::unexpected(peek_error("key must be a string"));
    ++pos_;
    return true;
}

Status Reader::colon() {
    auto c = peek_ws();
    if (!c) return std::unexpected(peek_error("EOF while parsing an object"));
    if (*c != ':') return std::unexpected(peek_error("expected `:`"));
    ++pos_;
    return {};
}

// The array has given all it may: only its closing bracket may follow.
Status Reader::end_seq() {
    auto c = peek_ws();
    if (!c) return std::unexpected(peek_error("EOF while parsing a list"));
    // Tells a stray comma before the bracket from a further element; both are refused, with
    // different messages.
    if (*c == ',') {
        ++pos_;
        auto after = peek_ws();
        if (after && *after == ']') return std::unexpected(peek_error("trailing comma"));
        return std::unexpected(peek_error("trailing characters"));
    }
    if (*c != ']') return std::unexpected(peek_error("trailing characters"));
    ++pos_;
    return {};
}

// The callback has to consume its element completely, or the next next_element() finds the rest of
// it where a comma is due.
Status Reader::read_seq(FunctionRef<Status()> element) {
    auto c = peek_ws();
    if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
    if (*c != '[') return std::unexpected(invalid_type("a sequence"));
    TRY(enter());
    Nest nest{depth_left_};
    ++pos_;
    bool first = true;
    for (;;) {
        auto more = TRY(next_element(first));
        if (!more) break;
        TRY(element());
    }
    // Steps over the closing bracket that next_element left.
    ++pos_;
    return {};
}

// Repeated keys aren't filtered: entry gets each one in text order and decides what a second one
// means.
Status Reader::read_map(FunctionRef<Status(std::string&&)> entry) {
    auto c = peek_ws();
    if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
    if (*c != '{') return std::unexpected(invalid_type("a map"));
    TRY(enter());
    Nest nest{depth_left_};
    ++pos_;
    bool first = true;
    std::string key;
    for (;;) {
        auto more = TRY(next_key(first));
        if (!more) break;
        TRY(parse_string(&key, true));
        TRY(colon());
        TRY(entry(std::move(key)));
    }
    ++pos_;
    return {};
}

// Accepts a record as an object with named fields or as an array with the fields in the order of
// spec. field(i) must read the value of field i. An optional field that is absent gets no call, so
// its variable keeps the value it had.
Status Reader::read_record(const RecordSpec& spec, FunctionRef<Status(std::size_t)> field) {
    const std::size_t count = spec.fields.size();
    if (count > 64) fatal("json: a record of more than 64 fields");  // the seen-set is one word
    // The array form compares this count with a position, so required fields must come before
    // optional ones in spec. With two required and one optional, [1,2] is accepted and [1] fails
    // with length 1.
    const auto required = static_cast<std::size_t>(
        std::count_if(spec.fields.begin(), spec.fields.end(), [](const FieldSpec& f) { return f.required; }));
    auto c = peek_ws();
    if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
    if (*c == '[') {
        TRY(enter());
        Nest nest{depth_left_};
        ++pos_;
        bool first = true;
        for (std::size_t i = 0; i < count; ++i) {
            auto more = TRY(next_element(first));
            if (!more) {
                if (i < required)
                    return std::unexpected(error(
                        fmt::format("invalid length {}, expected struct {} with {} elements", i, spec.name, count)));
                break;
            }
            TRY(field(i));
        }
        // Reached with all fields read or with the cursor on an early closing bracket; further
        // elements are refused.
        return end_seq();
    }
    if (*c == '{') {
        TRY(enter());
        Nest nest{depth_left_};
        ++pos_;
        // Bit i is set once field i has been met.
        std::uint64_t seen = 0;
        bool first = true;
        std::string key;
        for (;;) {
            auto more = TRY(next_key(first));
            if (!more) break;
            TRY(parse_string(&key, true));
            std::size_t i = 0;
            while (i < count && spec.fields[i].name != key) ++i;
            // Only known fields are checked, before their value is read. Unknown names may repeat,
            // and their values are skipped.
            if (i < count && (seen & (std::uint64_t{1} << i)))
                return std::unexpected(error(fmt::format("duplicate field `{}`", spec.fields[i].name)));
            TRY(colon());
            if (i < count) {
                seen |= std::uint64_t{1} << i;
                TRY(field(i));
            } else if (auto s = skip_value(); !s) {
                return s;
            }
        }
        // Done while the cursor is still on the closing brace, so the error points to the end of
        // this object.
        for (std::size_t i = 0; i < count; ++i) {
            if (spec.fields[i].required && !(seen & (std::uint64_t{1} << i)))
                return std::unexpected(error(fmt::format("missing field `{}`", spec.fields[i].name)));
        }
        ++pos_;
        return {};
    }
    return std::unexpected(invalid_type(fmt::format("struct {}", spec.name)));
}

// Takes exactly n elements: fewer fail in the loop, more in end_seq().
Status Reader::read_tuple(std::size_t n, FunctionRef<Status(std::size_t)> element) {
    auto c = peek_ws();
    if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
    if (*c != '[') return std::unexpected(invalid_type(fmt::format("a tuple of size {}", n)));
    TRY(enter());
    Nest nest{depth_left_};
    ++pos_;
    bool first = true;
    for (std::size_t i = 0; i < n; ++i) {
        auto more = TRY(next_element(first));
        if (!more) return std::unexpected(error(fmt::format("invalid length {}, expected a tuple of size {}", i, n)));
        TRY(element(i));
    }
    return end_seq();
}

// Steps over one value of any kind while still checking its syntax. Containers go through enter()
// here too, so deep nesting in an ignored field is also limited.
Status Reader::skip_value() {
    auto c = peek_ws();
    if (!c) return std::unexpected(peek_error("EOF while parsing a value"));
    switch (*c) {
        case 'n': ++pos_; return parse_ident("ull");
        case 't': ++pos_; return parse_ident("rue");
        case 'f': ++pos_; return parse_ident("alse");
        case '"': ++pos_; return parse_string(nullptr, false);
        case '[': return read_seq([this] { return skip_value(); });
        case '{': {
            // The same walk as read_map, but the keys are passed over without being decoded or
            // stored.
            TRY(enter());
            Nest nest{depth_left_};
            ++pos_;
            bool first = true;
            for (;;) {
                auto more = TRY(next_key(first));
                if (!more) break;
                TRY(parse_string(nullptr, false));
                TRY(colon());
                TRY(skip_value());
            }
            ++pos_;
            return {};
        }
        default:
            if (*c == '-' || is_digit(*c)) {
                // A skipped number is checked for form only, not for range.
                auto n = parse_number();
                // The range is judged after the digits have been consumed, so the cursor is
                // already past the number and reading can go on. The prefix is compared because
                // the message ends with the position.
                if (!n && n.error().message.starts_with("number out of range")) return {};
                if (!n) return std::unexpected(std::move(n.error()));
                return {};
            }
            return std::unexpected(peek_error("expected value"));
    }
}

// To be called after the outermost value: only white space may remain, so "1 2" is refused here.
Status Reader::finish() {
    if (peek_ws()) return std::unexpected(peek_error("trailing characters"));
    return {};
}

}  // namespace tarvex::json
