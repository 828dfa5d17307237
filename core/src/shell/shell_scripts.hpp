#pragma once
// The scripts that the shell places in every page of its own origin: the
// call channel to the native side, and the global object window.tarvexShell
// built on it. Their hashes go into the page's security policy.
#include <string>
#include <string_view>
#include <vector>

namespace tarvex::shell {

// Name of the script message channel the scripts post to.
inline constexpr std::string_view MESSAGE_CHANNEL = "tarvexShell";

// As shipped (and hashed): the channel script holds a placeholder that each
// run replaces with its own bridge key, 32 hexadecimal digits.
const std::vector<std::string>& shell_scripts();

inline constexpr std::string_view BRIDGE_KEY_PLACEHOLDER = "@TARVEX_BRIDGE_KEY@";
inline constexpr std::size_t BRIDGE_KEY_LENGTH = 32;
std::string with_bridge_key(std::string_view script, std::string_view key);

// "'sha256-" + base64(SHA-256(script)) + "'"
std::string script_hash(std::string_view script);

std::vector<std::string> shell_script_hashes();

}  // namespace tarvex::shell
