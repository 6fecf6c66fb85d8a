/*
 * Makes and checks Ed25519ph signatures over update files and reviews. Signing and verifying build
 * the message by the same steps, Start for the framing and then AddFile or Add for the content, so
 * both sides hash the same bytes in the same order. Signing ends in Finish, which writes the text
 * line; verifying first parses such a line with ReadSignatureLine and ends in Verifies.
 */
#include "update/UpdateSignature.h"

#include "core/Text.h"

#include <sodium.h>

#include <fstream>
#include <stdexcept>
#include <vector>

namespace kurvo::update {
namespace {

// The two domains keep a file's signature from ever passing as a review's. They are part of the
// signed bytes, so changing either one invalidates the signatures already made with it.
constexpr std::string_view kFileDomain = "Kurvo update";
constexpr std::string_view kReviewDomain = "Kurvo review";

// NUL ends each text of the framing. If texts could hold one, version "1" with name "a NUL b" and
// version "1 NUL a" with name "b" would give the same message.
bool HoldsNul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

void Add(crypto_sign_state& state, std::string_view bytes) {
    crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

void AddText(crypto_sign_state& state, std::string_view text) {
    Add(state, text);
    // The length is given because a view made from the literal alone would stop at the NUL and be
    // empty.
    Add(state, std::string_view("\0", 1));
}

// The signed message up to its bytes: the domain and each text, each followed by a NUL.
crypto_sign_state Start(std::string_view domain, std::string_view version,
                        std::optional<std::string_view> name = std::nullopt) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    crypto_sign_state state;
    crypto_sign_init(&state);
    AddText(state, domain);
    AddText(state, version);
    // A review has no entry name, so its framing holds two texts instead of three.
    if (name) AddText(state, *name);
    return state;
}

// Feeds the file to the message; false when it cannot be read whole.
bool AddFile(crypto_sign_state& state, const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::vector<char> piece(size_t{64} * 1024);
    // The last read usually falls short and fails the stream, yet gcount still tells how many
    // bytes arrived, so they are added before the loop tests the stream again. A file of 100 KiB
    // goes in as 64 and then 36 KiB.
    while (in) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        Add(state, std::string_view(piece.data(), static_cast<size_t>(in.gcount())));
    }
    // The loop ends on any stream failure; only the end of the file without a read error means
    // that every byte was hashed.
    return in.eof() && !in.bad();
}

std::string Finish(crypto_sign_state& state, const SecretKey& key) {
    std::array<uint8_t, crypto_sign_BYTES> signature{};
    crypto_sign_final_create(&state, signature.data(), nullptr, key.data());
    return std::string(kSignatureTag) + " " + KeyIdText(KeyIdOf(PublicKeyOf(key))) + " " +
           EncodeBase64(signature.data(), signature.size());
}

// Whether one of the keys with the line's key id made its signature over the message. The
// state is copied for each, as checking ends it.
bool Verifies(std::span<const PublicKey> keys, const crypto_sign_state& state,
              const SignatureLine& line) {
    // A key id is only 8 bytes of a hash, so two keys could share one; a failed check therefore
    // moves on to the next key instead of ending the search.
    for (const PublicKey& key : keys) {
        if (KeyIdOf(key) != line.Signer) continue;
        crypto_sign_state copy = state;
        if (crypto_sign_final_verify(&copy, line.Signature.data(), key.data()) == 0) return true;
    }
    return false;
}

bool KnownSigner(std::span<const PublicKey> keys, const SignatureLine& line) {
    for (const PublicKey& key : keys)
        if (KeyIdOf(key) == line.Signer) return true;
    return false;
}

} // namespace

std::optional<SignatureLine> ReadSignatureLine(std::string_view text) {
    text = Trim(text, " \t\r\n");
    const size_t first = text.find(' ');
    if (first == std::string_view::npos || text.substr(0, first) != kSignatureTag)
        return std::nullopt;
    const size_t second = text.find(' ', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    // In a well-formed line the first space is at 9 and the second at 26, which leaves 26 - 9 - 1
    // = 16 characters for the id. A doubled space makes the id empty, and ReadKeyId refuses it.
    const auto signer = ReadKeyId(text.substr(first + 1, second - first - 1));
    SignatureLine line;
    // DecodeBase64 would pass over blanks at the ends: none may stand between the fields.
    const std::string_view signature = text.substr(second + 1);
    if (!signer || Trim(signature, " \t\r\n") != signature ||
        !DecodeBase64(signature, line.Signature.data(), line.Signature.size()))
        return std::nullopt;
    line.Signer = *signer;
    return line;
}

std::string SignUpdateFile(const SecretKey& key, std::string_view version, std::string_view name,
                           const std::filesystem::path& file) {
    if (HoldsNul(version) || HoldsNul(name))
        throw std::invalid_argument("a version or name with a NUL cannot be signed");
    // The framing has to be in the state before the file's bytes, in the order that
    // VerifyUpdateFile repeats.
    crypto_sign_state state = Start(kFileDomain, version, name);
    if (!AddFile(state, file)) throw std::runtime_error("cannot read " + file.string());
    return Finish(state, key);
}

bool VerifyUpdateFile(std::span<const PublicKey> keys, std::string_view version,
                      std::string_view name, const std::filesystem::path& file,
                      std::string_view signatureText) {
    const auto line = ReadSignatureLine(signatureText);
    // The file is read only for a signature that a known key may have made.
    if (!line || !KnownSigner(keys, *line) || HoldsNul(version) || HoldsNul(name)) return false;
    crypto_sign_state state = Start(kFileDomain, version, name);
    // The short circuit matters: a file that broke off while being read never reaches the
    // signature check.
    return AddFile(state, file) && Verifies(keys, state, *line);
}

std::string SignReview(const SecretKey& key, std::string_view version, std::string_view review) {
    if (HoldsNul(version)) throw std::invalid_argument("a version with a NUL cannot be signed");
    crypto_sign_state state = Start(kReviewDomain, version);
    Add(state, review);
    return Finish(state, key);
}

bool VerifyReview(std::span<const PublicKey> keys, std::string_view version,
                  std::string_view review, std::string_view signatureText) {
    const auto line = ReadSignatureLine(signatureText);
    if (!line || HoldsNul(version)) return false;
    crypto_sign_state state = Start(kReviewDomain, version);
    Add(state, review);
    // No KnownSigner test comes first, as the review is already in memory and hashing it needs no
    // file. With no keys, or none of the line's id, Verifies returns false.
    return Verifies(keys, state, *line);
}

} // namespace kurvo::update
