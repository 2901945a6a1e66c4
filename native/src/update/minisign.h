#pragma once
// Verifies minisign signatures (legacy "Ed" and prehashed "ED") against a public key.
#include <string_view>

#include "support/result.h"

namespace larkspur::update {

// pubkey_file: the text of a minisign public-key file (its comment line is not trusted);
// signature_file: the text of a .minisig file. Checks the key id, the signature over the data (over its
// BLAKE2b-512 digest for "ED") and the global signature over the trusted comment. Answers the trusted
// comment, once verified.
Result<std::string> minisign_verify(std::string_view pubkey_file, std::string_view signature_file, std::string_view data);
// The same for the data of an open file, from its start: prehashed signatures read it in pieces, legacy
// ones map it, so that a large file is never held in memory.
Result<std::string> minisign_verify_file(std::string_view pubkey_file, std::string_view signature_file, int fd);

}  // namespace larkspur::update
