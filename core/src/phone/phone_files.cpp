#include "phone/phone_files.hpp"

#include <array>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <string_view>

#include "base/ascii_case.hpp"
#include "base/utf8.hpp"
#include "platform/env.hpp"
#include "platform/file_info.hpp"
#include "platform/folder_entries.hpp"
#include "platform/path_text.hpp"
#include "platform/system_error.hpp"

namespace tarvex {
namespace fs = std::filesystem;

namespace {

Error io_error(const fs::path& p, const std::string& why) {
    return Error(fmt::format("IO error for operation on {}: {}", platform::path_text(p), why));
}

// Programs and shortcuts are no use on a phone.
bool excluded_extension(std::string_view name) {
    static constexpr std::array<std::string_view, 7> excluded{"exe", "dll", "msi", "bat", "cmd", "lnk", "url"};
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    const auto ext = name.substr(dot + 1);
    for (auto e : excluded)
        if (ascii_iequals(ext, e)) return true;
    return false;
}

// A component must be text, and must come back unchanged through the manifest
// path join, which treats "\" as a separator and drops pieces holding ":".
bool servable_component(std::string_view c) {
    return is_valid_utf8(c) && c.find('\\') == std::string_view::npos && c.find(':') == std::string_view::npos;
}

// Beneath a held folder: each folder is opened through it without following
// a link.
Status walk_at(const platform::BeneathRoot& root, const fs::path& rel, int dir_fd, std::string& prefix, bool prefix_ok,
               std::vector<PhoneFile>& out) {
    for (const platform::FolderEntry& e : platform::folder_entries(dir_fd)) {
        if (e.name.starts_with('.')) continue;
        // Links, and FIFOs, sockets or devices, which would block or never end the reader.
        if (!e.is_dir && !e.is_regular) continue;
        const bool ok = prefix_ok && servable_component(e.name);
        if (e.is_dir) {
            const fs::path sub = rel / e.name;
            auto fd = platform::open_dir_beneath(root, sub);
            if (!fd) return fail(io_error(root.path / sub, fd.error().message));
            const auto keep = prefix.size();
            if (!prefix.empty()) prefix += '/';
            prefix += e.name;
            TRY(walk_at(root, sub, fd->get(), prefix, ok, out));
            prefix.resize(keep);
            continue;
        }
        if (excluded_extension(e.name) || !ok) continue;
        const auto info = platform::entry_info_at(dir_fd, e.name);
        if (!info) return fail(io_error(root.path / rel / e.name, info.error().message));
        out.push_back({prefix.empty() ? e.name : prefix + "/" + e.name, info->size});
    }
    return {};
}

}  // namespace

Result<std::vector<PhoneFile>> list_phone_files(const platform::BeneathRoot& folder) {
    std::vector<PhoneFile> out;
    std::string prefix;
    TRY(walk_at(folder, fs::path(), folder.fd.get(), prefix, true, out));
    return out;
}

std::string phone_list_json(const PhoneList& list) {
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    for (const auto& f : list.files) {
        nlohmann::ordered_json e;
        e["path"] = f.path;
        e["size"] = f.size;
        files.push_back(std::move(e));
    }
    nlohmann::ordered_json doc;
    doc["version"] = list.version;
    doc["total"] = list.total;
    doc["files"] = std::move(files);
    return doc.dump();
}

}  // namespace tarvex
