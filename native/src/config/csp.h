#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace larkspur::config {

// "'sha256-<Base64 of the SHA-256 digest>'", 53 characters.
std::string script_hash_source(std::string_view script);

// The policy with the hash sources added to its script-src directive (a script-src is added when absent).
std::string policy_with_script_hashes(const std::string& policy, const std::vector<std::string>& hashes);

}  // namespace larkspur::config
