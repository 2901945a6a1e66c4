/*
 * Turns scripts into CSP hash sources and appends such sources to a policy's script-src directive,
 * adding the directive when the policy has none.
 */
#include "config/csp.h"

#include "support/crypto.h"

namespace larkspur::config {

std::string script_hash_source(std::string_view script) {
    return "'sha256-" + crypto::base64_encode(crypto::sha256(script)) + "'";
}

std::string policy_with_script_hashes(const std::string& policy, const std::vector<std::string>& hashes) {
    if (hashes.empty()) return policy;
    std::string extra;
    for (const auto& h : hashes) extra += " " + h;
    const std::string directive = "script-src";
    size_t pos = 0;
    // A match counts only as a whole token, bounded by the start, a space or ';' on both sides, so
    // "script-src-elem" is skipped and the search goes on past it.
    while ((pos = policy.find(directive, pos)) != std::string::npos) {
        bool starts = pos == 0 || policy[pos - 1] == ' ' || policy[pos - 1] == ';';
        bool ends = pos + directive.size() == policy.size() || policy[pos + directive.size()] == ' ' ||
                    policy[pos + directive.size()] == ';';
        if (starts && ends) break;
        pos += directive.size();
    }
    if (pos == std::string::npos) {
        std::string p = policy;
        if (!p.empty() && p.back() != ';') p += ";";
        // Example: "default-src 'self'" becomes "default-src 'self'; script-src 'self'
        // 'sha256-…';".
        return p + " script-src 'self'" + extra + ";";
    }
    // The hashes go just before the ';' that closes the directive, or at the policy's end when it
    // is the last directive.
    size_t end = policy.find(';', pos);
    if (end == std::string::npos) end = policy.size();
    return policy.substr(0, end) + extra + policy.substr(end);
}

}  // namespace larkspur::config
