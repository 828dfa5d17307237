#pragma once
// JSON writer for the launcher's own files and replies: the values are
// gathered in an nlohmann ordered_json and written by its dump, with no
// ASCII escaping.
//
// Pretty layout: every member or element on its own line, indented two spaces
// per level; a closing bracket or brace on its own line at the level of the
// line that opened it; empty containers as {} and []; no final line break.
// Compact layout: no white space at all. Keys and elements come in the order
// the caller writes them (a key written twice keeps its first place and its
// last value).
//
// Strings: '"' and '\' are escaped by a backslash; U+0008, U+0009, U+000A,
// U+000C and U+000D as \b \t \n \f \r; every other character below U+0020 as
// \u00xx (lower-case hex); everything else, '/' and non-ASCII included, as is.
// A byte that is not part of valid UTF-8 is written as U+FFFD, so the text
// is always JSON that the strict reader takes back.
//
//     json::Writer w;
//     w.begin_object();
//     w.key("uo_dir"); w.null();
//     w.end_object();
//     std::string text = std::move(w).take();
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex::json {

void append_escaped(std::string& out, std::string_view s);  // with the quotes

class Writer {
public:
    enum class Layout { Pretty, Compact };
    explicit Writer(Layout layout = Layout::Pretty) : pretty_(layout == Layout::Pretty) {}

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    void key(std::string_view k);

    void null();
    void string(std::string_view s);
    void optional_string(const std::optional<std::string>& s);
    void uint(std::uint64_t v);
    void int64(std::int64_t v);
    void boolean(bool v);

    const std::string& text() const;
    std::string take() &&;

private:
    void put(nlohmann::ordered_json value, bool container);
    std::string dump() const;

    bool pretty_;
    nlohmann::ordered_json root_;
    std::vector<nlohmann::ordered_json*> open_;  // the containers being written, innermost last
    std::optional<std::string> key_;             // the pending key of the innermost object
    mutable std::string out_;
};

}  // namespace tarvex::json
