#pragma once
// Which of the shell's own operations a page may call. Operations are named
// "<facility>|<operation>" ("window|minimize"); a capability grants windows
// of one origin a list of permissions, each either one operation or a
// facility's default set ("window:default", "core:default"); the allow-list
// is its resolved form. Names that no shell facility has are not shell
// operations and are not checked here.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace tarvex::shell {

struct Capability {
    std::string identifier;
    std::vector<std::string> windows;
    bool local_origin = true;  // only pages of the shell's own origin
    std::vector<std::string> permissions;
};

struct Grant {
    std::string window;
    bool local_origin = true;
};

struct AllowList {
    std::map<std::string, std::vector<Grant>, std::less<>> entries;  // full operation name -> grants
};

// True for an operation that one of the shell's facilities has ("window|bogus"
// is none).
bool is_shell_operation(std::string_view name);

// Every operation the shell knows in `facility` (allowed or not).
const std::vector<std::string>& facility_operations(std::string_view facility);

// An unknown permission or operation is an error.
Result<AllowList> resolve_capabilities(const std::vector<Capability>& caps);

bool is_allowed(const AllowList& acl, std::string_view operation, std::string_view window, bool local_origin);

std::string acl_refusal(std::string_view operation);  // "Command {} not allowed by ACL"

}  // namespace tarvex::shell
