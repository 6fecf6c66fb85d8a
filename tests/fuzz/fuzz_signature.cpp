// The signature reader and verifier on any text and any file, with one fixed key pair. The input
// is the signature text, the version and the entry name, each ended by 0xFF, then the file's
// bytes; its first bytes 0xFE stand for 64 KiB of zeros each, so that files of several
// streamed pieces are cheap to write. Signing is deterministic, so exactly one signature text
// (blanks around it aside) verifies for a version, a name and a file, and the publisher's signature
// of the program file of 1.0.1 verifies for nothing else. A key text that decodes encodes back to
// itself.
#include "FuzzCheck.h"
#include "TempFolder.h"
#include "core/Text.h"
#include "update/UpdateSignature.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

using kurvo::fuzz::Fail;
namespace update = kurvo::update;

// A key pair of this target alone, made once by kurvo-cli keygen.
constexpr std::string_view kSecret =
    "prudRFTBWOk0uYZVMFc6gb2Uly+eBgdAAviJWo8L/KHkiqdd3ujw1oDGipQ6fOINsSQyGUFDGdCePvw4IYbuzw==";

// What the publisher signed: the program file of 1.0.1, an ELF file's start and some code.
constexpr std::string_view kSignedVersion = "1.0.1";
constexpr std::string_view kSignedName = "Kurvo.exe";
const std::string kSignedFile("\x7F"
                              "ELF\2\1\1\0\0\0\0\0\0\0\0\0\3\0>\0code",
                              24);

struct Keys {
    Keys() {
        const auto secret = update::DecodeSecretKey(kSecret);
        if (!secret) Fail("the fixed secret key does not decode");
        Secret = *secret;
        std::copy(Secret.begin() + 32, Secret.end(), Public.begin());
    }
    update::SecretKey Secret{};
    update::PublicKey Public{};
};

struct File {
    // The first four bytes 0xFE stand for 64 KiB of zeros each.
    void Write(std::string_view bytes) const {
        std::ofstream out(Path, std::ios::binary | std::ios::trunc);
        const std::string zeros(64 * 1024, '\0');
        int pieces = 0;
        for (const char c : bytes) {
            if (c == '\xFE' && pieces < 4) {
                out << zeros;
                ++pieces;
            } else {
                out.put(c);
            }
        }
        if (!out.flush()) Fail("cannot write the file");
    }
    kurvo::test::TempFolder Folder{kurvo::test::TempFolder::InMemory()};
    std::filesystem::path Path = Folder.Path() / "Kurvo.exe_u";
};

void CheckKeyText(std::string_view text) {
    const std::string_view trimmed = kurvo::Trim(text, " \t\r\n");
    if (const auto key = update::DecodePublicKey(text))
        if (update::EncodeBase64(key->data(), key->size()) != trimmed)
            Fail("a public key text that does not encode back");
    if (const auto key = update::DecodeSecretKey(text))
        if (update::EncodeBase64(key->data(), key->size()) != trimmed)
            Fail("a secret key text that does not encode back");
}

bool HoldsNul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Keys keys;
    static const File file;
    static const std::string signedLine = [] {
        // Larger than the fuzzer's allocation limit: a verifier that held the whole message
        // in memory would stop the run here.
        {
            std::ofstream large(file.Path, std::ios::binary | std::ios::trunc);
            const std::string mebibyte(1 << 20, 'k');
            for (int i = 0; i < 20; ++i)
                large << mebibyte;
        }
        const std::array<uint8_t, 64> zeros{};
        update::VerifyUpdateFile(keys.Public, kSignedVersion, kSignedName, file.Path,
                                 update::EncodeBase64(zeros.data(), zeros.size()));
        file.Write(kSignedFile);
        return update::SignUpdateFile(keys.Secret, kSignedVersion, kSignedName, file.Path);
    }();

    std::string_view rest = kurvo::fuzz::Bytes(data, size);
    std::string_view parts[3];
    for (std::string_view& part : parts) {
        const size_t end = rest.find('\xFF');
        part = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (end == std::string_view::npos) break;
    }
    const auto [signature, version, name] = parts;
    CheckKeyText(signature);
    const std::string_view bytes = rest;
    file.Write(bytes);

    const bool verified =
        update::VerifyUpdateFile(keys.Public, version, name, file.Path, signature);
    const bool publishers =
        update::VerifyUpdateFile(keys.Public, version, name, file.Path, signedLine);
    const bool same = version == kSignedVersion && name == kSignedName && bytes == kSignedFile;
    if (publishers != same)
        Fail(same ? "the publisher's signature does not verify"
                  : "the publisher's signature verifies for another version, name or file");

    // A NUL inside the version or the name would make the signed message ambiguous: nothing
    // with one is signed, and nothing with one verifies.
    if (HoldsNul(version) || HoldsNul(name)) {
        if (verified) Fail("a version or name with a NUL verifies");
        try {
            update::SignUpdateFile(keys.Secret, version, name, file.Path);
            Fail("a version or name with a NUL was signed");
        } catch (const std::invalid_argument&) {
        }
        return 0;
    }
    const std::string expected = update::SignUpdateFile(keys.Secret, version, name, file.Path);
    if (!update::VerifyUpdateFile(keys.Public, version, name, file.Path, expected))
        Fail("a fresh signature does not verify");
    if (verified != (kurvo::Trim(signature, " \t\r\n") == expected))
        Fail(verified ? "a signature that was never made verifies"
                      : "the signature of this file does not verify");
    return 0;
}
