/*
 * Decodes the JSON release description into a Manifest. Each record type has a reader function
 * with a table of its keys; read_record calls back with a key's index in that table, and the
 * callback reads the value into the matching member. The readers nest as the structs do, from
 * read_manifest down to read_chunk_ref, and share one Reader that moves through the text. The
 * first error travels up through the returned Status to from_json, which then returns no manifest.
 */
#include "lib/manifest.hpp"

#include "base/json_reader.hpp"

namespace tarvex {

namespace {

using json::FieldSpec;
using json::Reader;
using json::RecordSpec;

// Appends an empty element and fills it in place through read_one. A failed read leaves that last
// element partly filled in out, which does no harm because from_json drops the whole manifest on
// an error. The clear keeps a second read into the same vector from adding to the first.
template <class T, class F>
Status read_list(Reader& r, std::vector<T>& out, F&& read_one) {
    out.clear();
    return r.read_seq([&]() -> Status {
        out.emplace_back();
        return read_one(r, out.back());
    });
}

Status read_text_list(Reader& r, std::vector<std::string>& out) {
    return read_list(r, out, [](Reader& rr, std::string& s) { return rr.read_string(s); });
}

Status read_shard(Reader& r, Shard& out) {
    // The position in this table is the case number below: "port" is entry 2 and case 2. A key
    // inserted in the middle shifts every later case, and a key appended without a new case falls
    // to default and is read into link_color. The other readers here depend on their tables in the
    // same way.
    static constexpr FieldSpec kFields[] = {{"name", true},           {"host", true},        {"port", true},
                                            {"client_version", true}, {"encryption", false}, {"news_url", false},
                                            {"website", false},       {"discord", false},    {"link_color", false}};
    static constexpr RecordSpec kSpec{"Shard", kFields};
    return r.read_record(kSpec, [&](std::size_t i) -> Status {
        switch (i) {
            case 0: return r.read_string(out.name);
            case 1: return r.read_string(out.host);
            case 2: return r.read_uint(out.port);
            case 3: return r.read_string(out.client_version);
            case 4: return r.read_uint(out.encryption);
            case 5: return r.read_optional_string(out.news_url);
            case 6: return r.read_optional_string(out.website);
            case 7: return r.read_optional_string(out.discord);
            default: return r.read_optional_string(out.link_color);
        }
    });
}

Status read_artifact(Reader& r, Artifact& out) {
    static constexpr FieldSpec kFields[] = {{"url", true}, {"sha256", true}, {"size", true}};
    static constexpr RecordSpec kSpec{"Artifact", kFields};
    return r.read_record(kSpec, [&](std::size_t i) -> Status {
        switch (i) {
            case 0: return r.read_string(out.url);
            case 1: return r.read_string(out.sha256);
            default: return r.read_uint(out.size);
        }
    });
}

Status read_classicuo(Reader& r, ClassicUo& out) {
    static constexpr FieldSpec kFields[] = {{"version", true}, {"platforms", true}};
    static constexpr RecordSpec kSpec{"ClassicUo", kFields};
    return r.read_record(kSpec, [&](std::size_t i) -> Status {
        if (i == 0) return r.read_string(out.version);
        out.platforms.clear();
        // Platform names are data rather than fixed keys, so they go through read_map and not a
        // field table. Each artifact starts fresh and is stored only after it was read completely,
        // so nothing of one entry carries over into the next.
        return r.read_map([&](std::string&& key) -> Status {
            Artifact a;
            TRY(read_artifact(r, a));
            out.platforms.insert_or_assign(std::move(key), std::move(a));  // a repeated key replaces
            return {};
        });
    });
}

Status read_file_fp(Reader& r, FileFp& out) {
    static constexpr FieldSpec kFields[] = {{"path", true}, {"size", true}, {"sha256", true}};
    static constexpr RecordSpec kSpec{"FileFp", kFields};
    return r.read_record(kSpec, [&](std::size_t i) -> Status {
        switch (i) {
            case 0: return r.read_string(out.path);
            case 1: return r.read_uint(out.size);
            default: return r.read_string(out.sha256);
        }
    });
}

Status read_base(Reader& r, Base& out) {
    static constexpr FieldSpec kFields[] = {{"required", true}, {"clone_globs", false}, {"fingerprint", false}};
    static constexpr RecordSpec kSpec{"Base", kFields};
    return r.read_record(kSpec, [&](std::size_t i) -> Status {
        switch (i) {
            case 0: return read_text_list(r, out.required);
            // This list and fingerprint are simply left empty when their key is not reported, so a
            // caller cannot tell an absent key from an empty array.
            case 1: return read_text_list(r, out.clone_globs);
            default: return read_list(r, out.fingerprint, read_file_fp);
        }
    });
}

Status read_chunk_ref(Reader& r, ChunkRef& out) {
    static constexpr FieldSpec kFields[] = {{"h", true}, {"n", true}, {"z", false}};
    static constexpr RecordSpec kSpec{"ChunkRef", kFields};
    return r.read_record(kSpec, [&](std::size_t i) -> Status {
        switch (i) {
            case 0: return r.read_string(out.h);
            case 1: return r.read_uint(out.n);
            default: return r.read_uint(out.z);
        }
    });
}

Status read_patch_file(Reader& r, PatchFile& out) {
    static constexpr FieldSpec kFields[] = {{"path", true}, {"size", true}, {"sha256", true}, {"chunks", true}};
    static constexpr RecordSpec kSpec{"PatchFile", kFields};
    return r.read_record(kSpec, [&](std::size_t i) -> Status {
        switch (i) {
            case 0: return r.read_string(out.path);
            case 1: return r.read_uint(out.size);
            case 2: return r.read_string(out.sha256);
            // The chunks keep the order of the JSON array, since read_list only appends. Their
            // number and sizes are not compared with the file's size here.
            default: return read_list(r, out.chunks, read_chunk_ref);
        }
    });
}

Status read_verdata(Reader& r, VerdataSet& out) {
    static constexpr FieldSpec kFields[] = {{"requires", true}, {"patch", true}};
    static constexpr RecordSpec kSpec{"VerdataSet", kFields};
    return r.read_record(kSpec, [&](std::size_t i) -> Status {
        // The required files are plain fingerprints, while the patch entries use the same reader
        // as the manifest's own patch list and so bring their chunks with them.
        if (i == 0) return read_list(r, out.requires_, read_file_fp);
        return read_list(r, out.patch, read_patch_file);
    });
}

Status read_manifest(Reader& r, Manifest& out) {
    static constexpr FieldSpec kFields[] = {{"schema", true}, {"generated", true}, {"channel", true},
                                            {"shard", true},  {"classicuo", true}, {"base", true},
                                            {"patch", true},  {"verdata", false}};
    static constexpr RecordSpec kSpec{"Manifest", kFields};
    return r.read_record(kSpec, [&](std::size_t i) -> Status {
        switch (i) {
            // The schema number is only stored; the decoding below is the same for every value of
            // it.
            case 0: return r.read_uint(out.schema);
            case 1: return r.read_string(out.generated);
            case 2: return r.read_string(out.channel);
            case 3: return read_shard(r, out.shard);
            case 4: return read_classicuo(r, out.classicuo);
            case 5: return read_base(r, out.base);
            case 6: return read_list(r, out.patch, read_patch_file);
            // The lambda is there to add the reader, because read_optional hands over just the
            // VerdataSet to fill.
            default: return r.read_optional(out.verdata, [&](VerdataSet& v) { return read_verdata(r, v); });
        }
    });
}

}  // namespace

Result<Manifest> Manifest::from_json(std::string_view bytes) {
    Reader r(bytes);
    // The manifest stays local until both the record and finish have succeeded, so a caller gets
    // either a complete one or an error, never a part.
    Manifest m;
    TRY(read_manifest(r, m));
    TRY(r.finish());
    return m;
}

}  // namespace tarvex
