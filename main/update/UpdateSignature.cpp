#include "update/UpdateSignature.h"

#include "core/Text.h"

#include <sodium.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace kurvo::update {
namespace {

constexpr std::string_view kBlanks = " \t\r\n";
constexpr std::string_view kDomain = "Kurvo update";

void InitSodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

// libsodium's decoder takes every byte from 0x80 up for "/", so the alphabet is checked first.
bool Base64Alphabet(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return IsLetter(c) || IsDigit(c) || c == '+' || c == '/' || c == '=';
    });
}

template <size_t N> std::optional<std::array<uint8_t, N>> DecodeExactly(std::string_view text) {
    InitSodium();
    text = Trim(text, kBlanks);
    if (!Base64Alphabet(text)) return std::nullopt;
    std::array<uint8_t, N> bytes{};
    size_t size = 0;
    const char* end = nullptr;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &size,
                          &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        size != N || end != text.data() + text.size())
        return std::nullopt;
    return bytes;
}

// The NULs between the texts mark where each ends only while neither holds one of its own.
bool Framable(std::string_view version, std::string_view name) {
    return version.find('\0') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

void AddText(crypto_sign_state& state, std::string_view text) {
    crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    const unsigned char nul = 0;
    crypto_sign_update(&state, &nul, 1);
}

// Starts the signed message and feeds it the file; false when the file cannot be read whole.
bool Digest(crypto_sign_state& state, std::string_view version, std::string_view name,
            const std::filesystem::path& file) {
    crypto_sign_init(&state);
    AddText(state, kDomain);
    AddText(state, version);
    AddText(state, name);
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::vector<char> piece(size_t{64} * 1024);
    while (in) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(piece.data()),
                           static_cast<unsigned long long>(in.gcount()));
    }
    return in.eof() && !in.bad();
}

} // namespace

std::optional<PublicKey> DecodePublicKey(std::string_view base64) {
    return DecodeExactly<crypto_sign_PUBLICKEYBYTES>(base64);
}

std::optional<SecretKey> DecodeSecretKey(std::string_view base64) {
    return DecodeExactly<crypto_sign_SECRETKEYBYTES>(base64);
}

std::string EncodeBase64(const uint8_t* bytes, size_t size) {
    InitSodium();
    std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
    text.pop_back(); // the terminating NUL
    return text;
}

KeyPair GenerateKeyPair() {
    InitSodium();
    KeyPair pair{};
    crypto_sign_keypair(pair.Public.data(), pair.Secret.data());
    return pair;
}

std::string SignUpdateFile(const SecretKey& key, std::string_view version, std::string_view name,
                           const std::filesystem::path& file) {
    InitSodium();
    if (!Framable(version, name))
        throw std::invalid_argument("a version or name with a NUL cannot be signed");
    crypto_sign_state state;
    if (!Digest(state, version, name, file))
        throw std::runtime_error("cannot read " + file.string());
    std::array<uint8_t, crypto_sign_BYTES> signature{};
    crypto_sign_final_create(&state, signature.data(), nullptr, key.data());
    return EncodeBase64(signature.data(), signature.size());
}

bool VerifyUpdateFile(const PublicKey& key, std::string_view version, std::string_view name,
                      const std::filesystem::path& file, std::string_view signatureText) {
    const auto signature = DecodeExactly<crypto_sign_BYTES>(signatureText);
    if (!signature || !Framable(version, name)) return false;
    crypto_sign_state state;
    if (!Digest(state, version, name, file)) return false;
    return crypto_sign_final_verify(&state, signature->data(), key.data()) == 0;
}

} // namespace kurvo::update
