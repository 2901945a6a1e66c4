#pragma once
// Random bytes from the operating system, SHA-256 and Base64: one place for the few primitives that
// signing-in, signature checks, content hashes and data URLs share.
#include <cstddef>
#include <string>
#include <string_view>

#include "support/result.h"

namespace larkspur::crypto {

// n bytes from the kernel's CSPRNG (getrandom); blocks only until the pool is first initialised.
Result<std::string> random_bytes(size_t n);

// The 32-byte digest.
std::string sha256(std::string_view data);

// RFC 4648 standard alphabet, padded with "=".
std::string base64_encode(std::string_view bytes);
// RFC 4648 URL-safe alphabet ("-" and "_"), without padding.
std::string base64url_encode(std::string_view bytes);
// Standard alphabet, padded, nothing else allowed (no white space, no line breaks).
Result<std::string> base64_decode(std::string_view text);

}  // namespace larkspur::crypto
