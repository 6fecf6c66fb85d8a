#pragma once
// The publisher's signatures over a version: one over each file, one over its review.
//
// A signature is a one-line text, three fields with one space between them:
//     ed25519ph KEYID SIGNATURE
// the format tag, the key id of the key that signed (UpdateKeys.h), and the base64 of an
// Ed25519ph signature. Blanks around the line are ignored. A line with another tag or a key id
// that none of the given keys has is refused, as is one whose signature does not verify.
//
// What is signed, with NUL bytes between the texts:
//   the file of entry E of version V, served as V/E.bin, signed in V/E.sig:
//     "Kurvo update" NUL V NUL E NUL, then the file's bytes
//   the review of version V, served as V/about.asp, signed in V/about.sig:
//     "Kurvo review" NUL V NUL, then the bytes of about.asp
// so that a signed file cannot be served under another name or for another version, and a
// review (its message box, text and file list) only for its own version. A version or name
// holding a NUL is never signed and never verifies, as it would blur that framing.
#include "update/UpdateKeys.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kurvo::update {

inline constexpr std::string_view kSignatureTag = "ed25519ph";

struct SignatureLine {
    KeyId Signer{};
    std::array<uint8_t, 64> Signature{};
};
// The fields of a signature line; nothing for another tag or a line of any other form.
std::optional<SignatureLine> ReadSignatureLine(std::string_view text);

// The signature line (no line end) for the file of entry `name` in `version`. Throws
// std::invalid_argument for a version or name with a NUL, std::runtime_error when the file
// cannot be read.
std::string SignUpdateFile(const SecretKey& key, std::string_view version, std::string_view name,
                           const std::filesystem::path& file);
// True only when signatureText is a signature line by one of `keys` over the file's bytes for
// this version and name. The file is read in pieces, never whole; a file that cannot be read
// does not verify.
bool VerifyUpdateFile(std::span<const PublicKey> keys, std::string_view version,
                      std::string_view name, const std::filesystem::path& file,
                      std::string_view signatureText);

// The same for the review answer of a version: the bytes of about.asp, which the program takes
// as the server sent them, the host's banner removed.
std::string SignReview(const SecretKey& key, std::string_view version, std::string_view review);
bool VerifyReview(std::span<const PublicKey> keys, std::string_view version,
                  std::string_view review, std::string_view signatureText);

} // namespace kurvo::update
