#pragma once
// The publisher's signature over every file of an update. Each file E of version V carries a
// one-line text E.sig beside E.bin: the base64 of an Ed25519ph signature over
//     "Kurvo update" NUL V NUL E NUL, then the file's bytes,
// so that a signed file cannot be served under another name or for another version; a version
// or name holding a NUL is never signed and never verifies, as it would blur that line. The
// program carries the publisher's public key; a build without one accepts unsigned updates.
// libsodium does all the cryptography.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kurvo::update {

using PublicKey = std::array<uint8_t, 32>;
using SecretKey = std::array<uint8_t, 64>;

// The key of a base64 text of its bytes (surrounding blanks ignored); nothing for any other text.
std::optional<PublicKey> DecodePublicKey(std::string_view base64);
std::optional<SecretKey> DecodeSecretKey(std::string_view base64);
std::string EncodeBase64(const uint8_t* bytes, size_t size);

struct KeyPair {
    PublicKey Public;
    SecretKey Secret;
};
KeyPair GenerateKeyPair();

// The signature line (base64, no line end) for the file of entry `name` in `version`. Throws
// std::invalid_argument for a version or name with a NUL, std::runtime_error when the file
// cannot be read.
std::string SignUpdateFile(const SecretKey& key, std::string_view version, std::string_view name,
                           const std::filesystem::path& file);

// True only when signatureText is the base64 of a signature by `key` over the file's bytes for
// this version and name. The file is read in pieces, never whole; a file that cannot be read
// does not verify.
bool VerifyUpdateFile(const PublicKey& key, std::string_view version, std::string_view name,
                      const std::filesystem::path& file, std::string_view signatureText);

} // namespace kurvo::update
