/*
 * Converts the install record between a State and its JSON text, and loads, replaces or trims it
 * beneath the held data folder. from_json reads through a field table whose positions pick the
 * member to fill, and to_json writes the same fields by hand, so the two must change together.
 * load_state turns every failure into an empty State, while save_state reports its own.
 * forget_on_disk works on a fresh copy from disk, not on a caller's State.
 */
#include "lib/state.hpp"

#include "lib/json_file.hpp"
#include "platform/whole_file.hpp"
#include "base/json_reader.hpp"
#include "base/json_writer.hpp"

namespace tarvex {

namespace {

// The position of a name here is the index that from_json switches on: "manifest_generated" is 0,
// "base_from" is 4, and "fp_cache" falls to the default. Reordering or inserting a row without
// moving the cases would put values into the wrong members.
constexpr json::FieldSpec kFields[] = {
    {"manifest_generated", false}, {"cuo_version", false}, {"cuo_sha", false}, {"files", false},
    {"base_from", false},          {"patch_mode", false},  {"fp_cache", false}};
constexpr json::RecordSpec kSpec{"State", kFields};

Status read_files(json::Reader& r, std::map<std::string, std::string>& out) {
    out.clear();
    return r.read_map([&](std::string&& key) -> Status {
        std::string value;
        TRY(r.read_string(value));
        out.insert_or_assign(std::move(key), std::move(value));  // the last of a repeated key wins
        return {};
    });
}

// An entry is an array in the order size, mtime, sha256, for example [1024, 1700000000, "ab12"].
// to_json has to write the three in this same order.
Status read_fp_cache(json::Reader& r, std::map<std::string, FpCacheEntry>& out) {
    out.clear();
    return r.read_map([&](std::string&& key) -> Status {
        FpCacheEntry e;
        TRY(r.read_tuple(3, [&](std::size_t i) -> Status {
            switch (i) {
                case 0: return r.read_uint(e.size);
                case 1: return r.read_int64(e.mtime);
                default: return r.read_string(e.sha256);
            }
        }));
        out.insert_or_assign(std::move(key), std::move(e));
        return {};
    });
}

}  // namespace

Result<State> State::from_json(std::string_view bytes) {
    json::Reader r(bytes);
    State st;
    TRY(r.read_record(kSpec, [&](std::size_t i) -> Status {
        switch (i) {
            case 0: return r.read_string(st.manifest_generated);
            case 1: return r.read_string(st.cuo_version);
            case 2: return r.read_string(st.cuo_sha);
            case 3: return read_files(r, st.files);
            case 4: return r.read_string(st.base_from);
            case 5: return r.read_string(st.patch_mode);
            default: return read_fp_cache(r, st.fp_cache);
        }
    }));
    TRY(r.finish());
    return st;
}

// Both maps iterate in key order, so equal States always give identical text.
std::string State::to_json() const {
    json::Writer w;
    w.begin_object();
    w.key("manifest_generated");
    w.string(manifest_generated);
    w.key("cuo_version");
    w.string(cuo_version);
    w.key("cuo_sha");
    w.string(cuo_sha);
    w.key("files");
    w.begin_object();
    for (const auto& [path, sha] : files) {
        w.key(path);
        w.string(sha);
    }
    w.end_object();
    w.key("base_from");
    w.string(base_from);
    w.key("patch_mode");
    w.string(patch_mode);
    w.key("fp_cache");
    w.begin_object();
    for (const auto& [path, e] : fp_cache) {
        w.key(path);
        w.begin_array();
        w.uint(e.size);
        w.int64(e.mtime);
        w.string(e.sha256);
        w.end_array();
    }
    w.end_object();
    w.end_object();
    return std::move(w).take();
}

State load_state(const platform::BeneathRoot& dir) {
    const auto bytes = platform::read_whole_file_at(dir.fd.get(), STATE_FILE, platform::LastLink::refuse);
    // A file that is absent, unreadable or a link ends up the same as a new installation: an empty
    // State. Callers cannot tell these cases apart.
    if (!bytes) return {};
    return State::from_json(*bytes).value_or(State{});
}

Status save_state(const State& state, const platform::BeneathRoot& dir) {
    return replace_json_file(dir, STATE_FILE, state.to_json());
}

Status forget_on_disk(const platform::BeneathRoot& dir, const std::function<bool(State&)>& forget) {
    // When the file cannot be read or parsed, `forget` is handed an empty State.
    State on_disk = load_state(dir);
    if (!forget(on_disk)) return {};
    return save_state(on_disk, dir);
}

}  // namespace tarvex
