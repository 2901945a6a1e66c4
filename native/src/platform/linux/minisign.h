#pragma once
// Verifies minisign signatures (legacy "Ed" and prehashed "ED") against a public key.
#include <string>
#include <string_view>

#include "support/result.h"

namespace larkspur::platform::linux_shell {

// Standard Base64 with padding; white space is not accepted.
Result<std::string> base64_decode(std::string_view text);

// pubkey_file: the text of a minisign public-key file (its comment line is not trusted);
// signature_file: the text of a .minisig file. Checks the key id, the signature over the data (over its
// BLAKE2b-512 digest for "ED") and the global signature over the trusted comment.
Status minisign_verify(std::string_view pubkey_file, std::string_view signature_file, std::string_view data);

}  // namespace larkspur::platform::linux_shell
