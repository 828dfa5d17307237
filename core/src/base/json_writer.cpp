#include "base/json_writer.hpp"

#include <fmt/format.h>

namespace tarvex::json {

void append_escaped(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 0xF]);
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
}

void Writer::newline_indent() {
    out_.push_back('\n');
    out_.append(2 * levels_.size(), ' ');
}

// Separator and indentation in front of a value or key.
void Writer::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (levels_.empty()) return;
    auto& level = levels_.back();
    if (!level.empty) out_.push_back(',');
    level.empty = false;
    if (pretty_) newline_indent();
}

void Writer::close(char c) {
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (pretty_ && !empty) newline_indent();
    out_.push_back(c);
}

void Writer::begin_object() {
    before_value();
    out_.push_back('{');
    levels_.push_back({});
}
void Writer::end_object() { close('}'); }

void Writer::begin_array() {
    before_value();
    out_.push_back('[');
    levels_.push_back({});
}
void Writer::end_array() { close(']'); }

void Writer::key(std::string_view k) {
    before_value();
    append_escaped(out_, k);
    out_ += pretty_ ? ": " : ":";
    after_key_ = true;
}

void Writer::null() {
    before_value();
    out_ += "null";
}
void Writer::string(std::string_view s) {
    before_value();
    append_escaped(out_, s);
}
void Writer::optional_string(const std::optional<std::string>& s) {
    if (s) string(*s);
    else null();
}
void Writer::uint(std::uint64_t v) {
    before_value();
    fmt::format_to(std::back_inserter(out_), "{}", v);
}
void Writer::int64(std::int64_t v) {
    before_value();
    fmt::format_to(std::back_inserter(out_), "{}", v);
}
void Writer::boolean(bool v) {
    before_value();
    out_ += v ? "true" : "false";
}

}  // namespace tarvex::json
