/*
 * Gathers a JSON document as a tree in memory and turns it into text only when asked. Every value
 * passes through one insertion routine, which puts it at the root, at the end of the innermost
 * open array or under the pending key of the innermost open object. Begin calls push a container
 * on a stack and end calls pop it, so they must pair up, and each value in an object needs its own
 * key call first.
 */
#include "base/json_writer.hpp"

#include <utility>

namespace tarvex::json {

namespace {

using Json = nlohmann::ordered_json;

// Never throws: invalid UTF-8 becomes U+FFFD instead of an exception.
std::string dump_value(const Json& value, bool pretty) {
    return value.dump(pretty ? 2 : -1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

}  // namespace

void append_escaped(std::string& out, std::string_view s) { out += dump_value(Json(s), false); }

void Writer::put(Json value, bool container) {
    Json* placed = nullptr;
    if (open_.empty()) {
        // With no container open the value becomes the whole document, replacing an earlier root.
        root_ = std::move(value);
        placed = &root_;
    } else if (Json& top = *open_.back(); top.is_array()) {
        top.push_back(std::move(value));
        placed = &top.back();
    } else {
        // Pointers to the open containers stay valid: only the innermost
        // one grows while it is open.
        placed = &(top[key_.value_or("")] = std::move(value));
        key_.reset();
    }
    if (container) open_.push_back(placed);
}

void Writer::begin_object() { put(Json::object(), true); }
void Writer::end_object() { open_.pop_back(); }
void Writer::begin_array() { put(Json::array(), true); }
void Writer::end_array() { open_.pop_back(); }
void Writer::key(std::string_view k) { key_ = std::string(k); }

void Writer::null() { put(nullptr, false); }
void Writer::string(std::string_view s) { put(Json(s), false); }
void Writer::optional_string(const std::optional<std::string>& s) {
    if (s)
        string(*s);
    else
        null();
}
void Writer::uint(std::uint64_t v) { put(v, false); }
void Writer::int64(std::int64_t v) { put(v, false); }
void Writer::boolean(bool v) { put(v, false); }

std::string Writer::dump() const { return dump_value(root_, pretty_); }

// Dumps the tree afresh on each call into one shared buffer, so a later call overwrites the text
// behind an earlier reference.
const std::string& Writer::text() const {
    out_ = dump();
    return out_;
}

std::string Writer::take() && { return dump(); }

}  // namespace tarvex::json
