/*
 * Converts keys, key ids and signature bytes to and from their text forms, and holds the keys
 * compiled into the program. The decoders write into fixed-size buffers and refuse text that
 * yields any other length, so a returned key is complete. The built-in list is parsed once, on
 * first use, and UpdatesSigned and UpdatePublicKeys both read that one result.
 */
#include "update/UpdateKeys.h"

#include "core/Text.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace kurvo::update {
namespace {

constexpr std::string_view kBlanks = " \t\r\n";

// sodium_init may be called again at any time: it returns 1 when the library is already running,
// so only a negative result is a failure.
void InitSodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

// libsodium's decoder takes every byte from 0x80 up for "/", so the alphabet is checked first.
bool Base64Alphabet(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return IsLetter(c) || IsDigit(c) || c == '+' || c == '/' || c == '=';
    });
}

// Signed with no Keys is a state of its own: a key text was given but did not decode.
struct KeyList {
    bool Signed = false;
    std::vector<PublicKey> Keys;
};

// Only a blank text means an unsigned build. One bad item empties the whole list but leaves Signed
// true, so a mistyped key cannot turn signature checking off.
KeyList ReadKeyList(std::string_view text) {
    if (Trim(text, kBlanks).empty()) return {};
    return {true, DecodePublicKeys(text).value_or(std::vector<PublicKey>{})};
}

const KeyList& BuiltIn() {
    static const KeyList keys = ReadKeyList(KURVO_UPDATE_PUBLIC_KEYS);
    return keys;
}

} // namespace

// Because end is passed in, libsodium stops without an error at the first character it cannot use;
// comparing end with the text's end is what refuses trailing characters. A 32-byte key needs 44
// characters, the last one "=". After a false result the buffer may be partly written.
bool DecodeBase64(std::string_view text, uint8_t* bytes, size_t size) {
    InitSodium();
    text = Trim(text, kBlanks);
    if (!Base64Alphabet(text)) return false;
    size_t decoded = 0;
    const char* end = nullptr;
    return sodium_base642bin(bytes, size, text.data(), text.size(), nullptr, &decoded, &end,
                             sodium_base64_VARIANT_ORIGINAL) == 0 &&
           decoded == size && end == text.data() + text.size();
}

std::string EncodeBase64(const uint8_t* bytes, size_t size) {
    InitSodium();
    std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
    text.pop_back(); // the terminating NUL
    return text;
}

std::optional<PublicKey> DecodePublicKey(std::string_view base64) {
    PublicKey key{};
    if (!DecodeBase64(base64, key.data(), key.size())) return std::nullopt;
    return key;
}

std::optional<SecretKey> DecodeSecretKey(std::string_view base64) {
    SecretKey key{};
    if (!DecodeBase64(base64, key.data(), key.size())) return std::nullopt;
    return key;
}

std::optional<std::vector<PublicKey>> DecodePublicKeys(std::string_view list) {
    std::vector<PublicKey> keys;
    for (size_t at = 0;;) {
        const size_t end = list.find_first_of(",;", at);
        // At the last item end is npos, and substr cuts the oversized count to what is left. For
        // "A,B" the items start at 0 and 2; a trailing separator leaves an empty item, which fails
        // the whole list.
        const auto key = DecodePublicKey(list.substr(at, end - at));
        if (!key) return std::nullopt;
        keys.push_back(*key);
        if (end == std::string_view::npos) return keys;
        at = end + 1;
    }
}

// Nothing is computed here: libsodium copies the public half out of the secret key.
PublicKey PublicKeyOf(const SecretKey& key) {
    PublicKey pub{};
    crypto_sign_ed25519_sk_to_pk(pub.data(), key.data());
    return pub;
}

KeyId KeyIdOf(const PublicKey& key) {
    InitSodium();
    std::array<uint8_t, crypto_hash_sha256_BYTES> hash{};
    crypto_hash_sha256(hash.data(), key.data(), key.size());
    KeyId id{};
    std::copy_n(hash.begin(), id.size(), id.begin());
    return id;
}

std::string KeyIdText(const KeyId& id) {
    std::string text(id.size() * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), id.data(), id.size());
    text.pop_back();
    return text;
}

std::optional<KeyId> ReadKeyId(std::string_view text) {
    KeyId id{};
    size_t decoded = 0;
    const char* end = nullptr;
    // Writing the id back and comparing it with the text refuses upper-case digits and anything
    // after the 16th digit, which the decoder alone would let through.
    if (sodium_hex2bin(id.data(), id.size(), text.data(), text.size(), nullptr, &decoded, &end) !=
            0 ||
        decoded != id.size() || KeyIdText(id) != text)
        return std::nullopt; // the lower-case form only, as keygen prints it
    return id;
}

KeyPair GenerateKeyPair() {
    InitSodium();
    KeyPair pair{};
    crypto_sign_keypair(pair.Public.data(), pair.Secret.data());
    return pair;
}

bool UpdatesSigned() {
    return BuiltIn().Signed;
}

const std::vector<PublicKey>& UpdatePublicKeys() {
    return BuiltIn().Keys;
}

} // namespace kurvo::update
