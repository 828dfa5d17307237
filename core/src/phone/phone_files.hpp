#pragma once
// What a phone may download from a folder, and the list document it reads.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "platform/beneath.hpp"

namespace tarvex {

struct PhoneFile {
    std::string path;  // relative, components joined with "/"
    std::uint64_t size = 0;
};

struct PhoneList {
    std::uint32_t version = 1;
    std::uint64_t total = 0;
    std::vector<PhoneFile> files;
};

// Beneath a folder held open, every step through it: depth first in the file
// system's order, links neither listed nor followed. Dot-names, program and
// shortcut files, and anything that is not a regular file are left out.
Result<std::vector<PhoneFile>> list_phone_files(const platform::BeneathRoot& folder);

// Compact JSON: {"version":..,"total":..,"files":[{"path":..,"size":..},..]}.
std::string phone_list_json(const PhoneList& list);

}  // namespace tarvex
