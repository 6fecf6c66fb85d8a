// The signature lines and their verifiers on any text, any file and any review, with one fixed
// key pair and a second public key beside it. The input is the signature text, the version and
// the entry name, each ended by 0xFF, then the bytes: the file's, and the review's too. The
// file's first bytes 0xFE stand for 64 KiB of zeros each, so that files of several streamed
// pieces are cheap to write. Signing is deterministic, so exactly one signature line (blanks
// around it aside) verifies for a version, a name and a file, and exactly one for a version and
// a review; a file's line never passes for a review's, nor a line under another key's id. The
// publisher's signatures of the program file and of the review of 1.0.1 verify for nothing else.
// A signature line that reads writes back to itself, and a key text that decodes encodes back
// to itself.
#include "FuzzCheck.h"
#include "TempFolder.h"
#include "core/Text.h"
#include "update/UpdateSignature.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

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

// Another publisher's key, whose id no line of this target's key carries.
constexpr std::string_view kOtherPublic = "vzvYkx6sh+K4VZvlHghf9wtPy3eLoJzMaXy7a2J6thA=";

constexpr std::string_view kSignedReview = "Hi<@>64<@>News<!>What is new<!>Kurvo.exe<$>data.txt";

struct Keys {
    Keys() {
        const auto secret = update::DecodeSecretKey(kSecret);
        const auto other = update::DecodePublicKey(kOtherPublic);
        if (!secret || !other) Fail("the fixed keys do not decode");
        Secret = *secret;
        Public = {update::PublicKeyOf(Secret)};
        Both = {*other, Public[0]};
        Other = {*other};
    }
    update::SecretKey Secret{};
    std::vector<update::PublicKey> Public, Both, Other;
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

void CheckLineText(std::string_view text) {
    const auto line = update::ReadSignatureLine(text);
    if (!line) return;
    const std::string written =
        std::string(update::kSignatureTag) + " " + update::KeyIdText(line->Signer) + " " +
        update::EncodeBase64(line->Signature.data(), line->Signature.size());
    if (written != kurvo::Trim(text, " \t\r\n")) Fail("a signature line that does not write back");
}

// The line with its key id replaced by another's.
std::string UnderOtherId(const std::string& line) {
    const size_t first = line.find(' '), second = line.find(' ', first + 1);
    const auto other = update::DecodePublicKey(kOtherPublic);
    return line.substr(0, first + 1) + update::KeyIdText(update::KeyIdOf(*other)) +
           line.substr(second);
}

void CheckReview(const Keys& keys, std::string_view signature, std::string_view version,
                 std::string_view review, const std::string& fileLine) {
    static const std::string publishers =
        update::SignReview(keys.Secret, kSignedVersion, kSignedReview);
    const bool same = version == kSignedVersion && review == kSignedReview;
    if (update::VerifyReview(keys.Public, version, review, publishers) != same)
        Fail(same ? "the publisher's review signature does not verify"
                  : "the publisher's review signature verifies for another version or review");
    const bool verified = update::VerifyReview(keys.Public, version, review, signature);
    if (HoldsNul(version)) {
        if (verified) Fail("a review of a version with a NUL verifies");
        return;
    }
    const std::string expected = update::SignReview(keys.Secret, version, review);
    if (!update::VerifyReview(keys.Both, version, review, expected))
        Fail("a fresh review signature does not verify with a list of keys");
    if (update::VerifyReview(keys.Other, version, review, expected))
        Fail("a review signature verifies with a key that did not make it");
    if (update::VerifyReview(keys.Both, version, review, UnderOtherId(expected)))
        Fail("a review signature verifies under another key's id");
    if (update::VerifyReview(keys.Both, version, review, fileLine))
        Fail("a file's signature passes for a review's");
    if (verified != (kurvo::Trim(signature, " \t\r\n") == expected))
        Fail(verified ? "a review signature that was never made verifies"
                      : "the signature of this review does not verify");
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
                                 std::string(update::kSignatureTag) + " " +
                                     update::KeyIdText(update::KeyIdOf(keys.Public[0])) + " " +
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
    CheckLineText(signature);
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
        CheckReview(keys, signature, version, bytes, signedLine);
        return 0;
    }
    const std::string expected = update::SignUpdateFile(keys.Secret, version, name, file.Path);
    if (!update::VerifyUpdateFile(keys.Both, version, name, file.Path, expected))
        Fail("a fresh signature does not verify with a list of keys");
    if (update::VerifyUpdateFile(keys.Other, version, name, file.Path, expected))
        Fail("a signature verifies with a key that did not make it");
    if (update::VerifyUpdateFile(keys.Both, version, name, file.Path, UnderOtherId(expected)))
        Fail("a signature verifies under another key's id");
    CheckReview(keys, signature, version, bytes, expected);
    if (verified != (kurvo::Trim(signature, " \t\r\n") == expected))
        Fail(verified ? "a signature that was never made verifies"
                      : "the signature of this file does not verify");
    return 0;
}
