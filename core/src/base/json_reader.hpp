#pragma once
// Strict streaming JSON reader for the launcher's own records (manifest,
// config.json, state.json, site replies).
//
// The reader walks the input once and stops at the first fault; every error
// message is an English fault text followed by " at line {} column {}". Record
// decoders are written field by field on top of it:
//
//     static constexpr json::FieldSpec kFields[] = {{"h", true}, {"n", true}, {"z", false}};
//     static constexpr json::RecordSpec kSpec{"ChunkRef", kFields};
//     Status s = r.read_record(kSpec, [&](std::size_t i) -> Status {
//         switch (i) {
//             case 0: return r.read_string(out.h);
//             case 1: return r.read_uint(out.n);
//             default: return r.read_uint(out.z);
//         }
//     });
//
// A record is read from an object (keys matched exactly, unknown keys skipped
// with their well-formed value, a repeated field is "duplicate field `x`", the
// first absent required field in declaration order is "missing field `x`") or
// from an array (elements are the fields in order; too few for the required
// fields is "invalid length {n}, expected struct X with {N} elements", too many
// is "trailing characters"). Fields that are not read keep the value the caller
// put there beforehand, which is how defaults work.
//
// Whole documents: construct a Reader over the bytes, read the top-level
// value, then call finish() to reject anything but white space after it.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/error.hpp"

namespace tarvex::json {

// A non-owning reference to a callable; valid only while the callable lives.
template <class Sig>
class FunctionRef;

template <class R, class... Args>
class FunctionRef<R(Args...)> {
public:
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> && std::is_invocable_r_v<R, F&, Args...>)
        FunctionRef(F&& f)  // NOLINT: implicit on purpose
        : obj_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))), call_([](void* o, Args... a) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<Args>(a)...);
          }) {}
    R operator()(Args... a) const { return call_(obj_, std::forward<Args>(a)...); }

private:
    void* obj_;
    R (*call_)(void*, Args...);
};

struct FieldSpec {
    std::string_view name;  // JSON key, compared byte for byte
    bool required;          // required fields come first
};

struct RecordSpec {
    // Record name as the messages quote it: "struct {name}" and
    // "struct {name} with {N} elements".
    std::string_view name;
    std::span<const FieldSpec> fields;
};

class Reader {
public:
    explicit Reader(std::string_view input) : in_(input) {}

    // --- value readers; each reads exactly one JSON value ---

    // A JSON string, unescaped into UTF-8 ("a string").
    Status read_string(std::string& out);
    // null, or a string.
    Status read_optional_string(std::optional<std::string>& out);
    // An unsigned integer of T's width ("u8", "u16", "u32", "u64").
    template <class T>
    requires std::is_unsigned_v<T> Status read_uint(T& out) {
        std::uint64_t v = 0;
        auto s = read_unsigned(v, std::numeric_limits<T>::max(), uint_name<T>());
        if (s) out = static_cast<T>(v);
        return s;
    }
    Status read_int64(std::int64_t& out);  // "i64"
    Status read_bool(bool& out);           // "a boolean"

    // null yields std::nullopt without calling `read`; anything else is read
    // by `read` into a value-initialised T.
    template <class T, class F>
    Status read_optional(std::optional<T>& out, F&& read) {
        auto null = TRY(take_null());
        if (null) {
            out.reset();
            return {};
        }
        T v{};
        TRY(read(v));
        out = std::move(v);
        return {};
    }

    // A JSON array ("a sequence"); `element` reads each element.
    Status read_seq(FunctionRef<Status()> element);
    // A JSON object ("a map"); `entry` gets each unescaped key and reads its
    // value. Repeated keys are the caller's business (maps: last one wins).
    Status read_map(FunctionRef<Status(std::string&&)> entry);
    // A record, by the rules above. `field` reads the value of field i.
    Status read_record(const RecordSpec& spec, FunctionRef<Status(std::size_t)> field);
    // A fixed-length array of exactly `n` elements ("a tuple of size n").
    Status read_tuple(std::size_t n, FunctionRef<Status(std::size_t)> element);
    // Any well-formed JSON value, discarded.
    Status skip_value();

    // After the top-level value: only white space may follow.
    Status finish();

    // Build an error with the position of the byte last looked at.
    Error error(std::string_view what) const;

private:
    template <class T>
    static constexpr const char* uint_name() {
        if constexpr (sizeof(T) == 1)
            return "u8";
        else if constexpr (sizeof(T) == 2)
            return "u16";
        else if constexpr (sizeof(T) == 4)
            return "u32";
        else
            return "u64";
    }

    struct Number {
        enum Kind { U64, I64, F64 } kind;
        std::uint64_t u = 0;
        std::int64_t i = 0;
        double f = 0;
    };

    std::optional<unsigned char> peek_ws();
    Error error_at(std::string_view what, std::size_t pos) const;
    Error peek_error(std::string_view what) const;
    Result<bool> take_null();
    Status read_unsigned(std::uint64_t& out, std::uint64_t max, const char* kind);
    Error invalid_type(std::string_view expected);
    Status parse_ident(std::string_view rest);
    Result<Number> parse_number();
    Status parse_string(std::string* out, bool validate_utf8);
    Status parse_escape(std::string* out);
    Result<std::uint16_t> hex_escape();
    Result<bool> next_element(bool& first);
    Result<bool> next_key(bool& first);
    Status colon();
    Status end_seq();
    Status enter();

    std::string_view in_;
    std::size_t pos_ = 0;
    int depth_left_ = 128;
};

}  // namespace tarvex::json
