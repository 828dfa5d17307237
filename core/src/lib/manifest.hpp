/*
 * Plain value types for one release, nested as the JSON is: a Manifest holds the shard, the
 * ClassicUO builds, the base files and the patch list, plus an optional VerdataSet. FileFp and
 * PatchFile both describe a file by path, size and hash, and PatchFile adds the chunks. The
 * structs own their data and compare member by member, so two manifests are equal only when their
 * lists also match in order.
 */
#pragma once
// The release description that the update server publishes per channel.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace tarvex {

struct Shard {
    std::string name;
    std::string host;
    std::uint16_t port = 0;
    std::string client_version;
    // Stays 0 when the key is absent, as the four optional texts below stay without a value.
    std::uint8_t encryption = 0;
    std::optional<std::string> news_url;
    std::optional<std::string> website;
    std::optional<std::string> discord;
    std::optional<std::string> link_color;
    bool operator==(const Shard&) const = default;
};

struct Artifact {
    std::string url;
    std::string sha256;
    std::uint64_t size = 0;
    bool operator==(const Artifact&) const = default;
};

struct ClassicUo {
    std::string version;
    std::map<std::string, Artifact> platforms;  // std::string compares bytewise
    bool operator==(const ClassicUo&) const = default;
};

struct FileFp {
    std::string path;
    std::uint64_t size = 0;
    std::string sha256;
    bool operator==(const FileFp&) const = default;
};

struct Base {
    std::vector<std::string> required;
    std::vector<std::string> clone_globs;
    std::vector<FileFp> fingerprint;
    bool operator==(const Base&) const = default;
};

struct ChunkRef {
    std::string h;
    std::uint64_t n = 0;
    std::uint64_t z = 0;
    bool operator==(const ChunkRef&) const = default;
};

struct PatchFile {
    std::string path;
    std::uint64_t size = 0;
    std::string sha256;
    std::vector<ChunkRef> chunks;
    bool operator==(const PatchFile&) const = default;
};

struct VerdataSet {
    std::vector<FileFp> requires_;  // JSON key "requires" (a C++ keyword)
    std::vector<PatchFile> patch;
    bool operator==(const VerdataSet&) const = default;
};

struct Manifest {
    std::uint32_t schema = 0;
    std::string generated;
    std::string channel;
    Shard shard;
    ClassicUo classicuo;
    Base base;
    std::vector<PatchFile> patch;
    // Without a value the manifest brings no such set, which compares unequal to a set whose two
    // lists are empty.
    std::optional<VerdataSet> verdata;
    bool operator==(const Manifest&) const = default;

    // Strict decoding; errors end with " at line {} column {}".
    static Result<Manifest> from_json(std::string_view bytes);
};

}  // namespace tarvex
