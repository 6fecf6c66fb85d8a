#pragma once
// The publisher's Ed25519 keys: their base64 texts, the key id that names a key in a signature
// line, and the keys built into the program. A build may carry several public keys, so that a
// publisher who moves to a new key still reaches the programs built with the old one; a build
// without any accepts unsigned updates. libsodium does all the cryptography.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kurvo::update {

using PublicKey = std::array<uint8_t, 32>;
using SecretKey = std::array<uint8_t, 64>; // libsodium's: the seed, then the public key
using KeyId = std::array<uint8_t, 8>;

// The bytes of a base64 text of exactly `size` bytes (surrounding blanks ignored); false for any
// other text, a non-canonical one among them.
bool DecodeBase64(std::string_view text, uint8_t* bytes, size_t size);
std::string EncodeBase64(const uint8_t* bytes, size_t size);

std::optional<PublicKey> DecodePublicKey(std::string_view base64);
std::optional<SecretKey> DecodeSecretKey(std::string_view base64);
// Keys separated by "," or ";", blanks around each dropped, as KURVO_UPDATE_PUBLIC_KEY takes
// them; nothing when the text is empty or one of its items is no key.
std::optional<std::vector<PublicKey>> DecodePublicKeys(std::string_view list);

PublicKey PublicKeyOf(const SecretKey& key);

// The first 8 bytes of the SHA-256 of the key's bytes, as minisign names its keys: a signature
// line says which key made it, so a program can hold several. Written as 16 lower-case hex
// digits.
KeyId KeyIdOf(const PublicKey& key);
std::string KeyIdText(const KeyId& id);
std::optional<KeyId> ReadKeyId(std::string_view text);

struct KeyPair {
    PublicKey Public;
    SecretKey Secret;
};
KeyPair GenerateKeyPair();

// Whether the program was built with the publisher's keys (KURVO_UPDATE_PUBLIC_KEY): then only
// updates signed by one of UpdatePublicKeys() are taken. A signed build whose key text does not
// decode holds no key at all, and so takes no update.
bool UpdatesSigned();
const std::vector<PublicKey>& UpdatePublicKeys();

} // namespace kurvo::update
