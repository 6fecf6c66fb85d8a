// Signed update files and reviews: what kurvo-cli signs verifies in the client with the
// publisher's keys, and nothing else does.
#include "Publisher.h"

#include <gtest/gtest.h>

namespace kurvo::update {
namespace {

using test::Publisher;
using test::WriteFile;

// The fields of a signature line, cut at its spaces.
std::vector<std::string> Fields(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    std::vector<std::string> fields;
    for (size_t at = 0;;) {
        const size_t space = line.find(' ', at);
        fields.push_back(line.substr(at, space - at));
        if (space == std::string::npos) return fields;
        at = space + 1;
    }
}

TEST(UpdateSignature, OnlyTheSignatureOfThisFileNameAndVersionByThePublisherVerifies) {
    test::TempFolder folder;
    const Publisher publisher(folder);
    const Publisher stranger(folder, "other.key");
    const auto file = folder.Path() / "Kurvo.exe_u";
    const std::string bytes(200000, 'k'); // more than one piece of the streamed read
    WriteFile(file, bytes);
    const std::string good = publisher.Sign("1.0.1", "Kurvo.exe", file);
    const auto keys = publisher.Keys();
    EXPECT_TRUE(VerifyUpdateFile(keys, "1.0.1", "Kurvo.exe", file, good));
    EXPECT_TRUE(VerifyUpdateFile(keys, "1.0.1", "Kurvo.exe", file, "  " + good + " \r\n"))
        << "surrounding blanks are ignored";

    const auto other = folder.Path() / "data.bin";
    WriteFile(other, "another file");
    struct Case {
        const char* what;
        std::string version, name, signature, content;
    };
    const Case refused[] = {
        {"a flipped byte", "1.0.1", "Kurvo.exe", good, "j" + bytes.substr(1)},
        {"one byte longer", "1.0.1", "Kurvo.exe", good, bytes + "x"},
        {"another file's signature", "1.0.1", "Kurvo.exe",
         publisher.Sign("1.0.1", "Kurvo.exe", other), bytes},
        {"another version", "1.0.2", "Kurvo.exe", good, bytes},
        {"another name", "1.0.1", "Kurvo2.exe", good, bytes},
        {"an empty signature", "1.0.1", "Kurvo.exe", "", bytes},
        {"not base64", "1.0.1", "Kurvo.exe", "not a signature!", bytes},
        {"a truncated signature", "1.0.1", "Kurvo.exe", good.substr(0, 80), bytes},
        {"another key", "1.0.1", "Kurvo.exe", stranger.Sign("1.0.1", "Kurvo.exe", file), bytes},
    };
    for (const Case& c : refused) {
        WriteFile(file, c.content);
        EXPECT_FALSE(VerifyUpdateFile(keys, c.version, c.name, file, c.signature)) << c.what;
    }
    EXPECT_FALSE(VerifyUpdateFile(keys, "1.0.1", "Kurvo.exe", folder.Path() / "missing", good));
}

// A line names its format and its key; one that names another format or a key the program
// does not hold is refused even where its signature bytes are right.
TEST(UpdateSignature, ALineCarriesItsFormatTagAndTheKeyIdOfItsSigner) {
    test::TempFolder folder;
    const Publisher publisher(folder);
    const Publisher stranger(folder, "other.key");
    const auto file = folder.Path() / "Kurvo.exe_u";
    WriteFile(file, "new program");
    const std::string good = publisher.Sign("1.0.1", "Kurvo.exe", file);
    const std::vector<std::string> fields = Fields(good);
    ASSERT_EQ(fields.size(), 3u) << good;
    EXPECT_EQ(fields[0], "ed25519ph");
    EXPECT_EQ(fields[1], KeyIdText(KeyIdOf(publisher.Key)));
    const std::string& tag = fields[0];
    const std::string& id = fields[1];
    const std::string& signature = fields[2];
    std::string upperId = id;
    for (char& c : upperId)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_NE(upperId, id);
    const std::string strangerId = KeyIdText(KeyIdOf(stranger.Key));
    const std::string strangers = Fields(stranger.Sign("1.0.1", "Kurvo.exe", file))[2];

    const struct {
        const char* what;
        std::string line;
    } refused[] = {
        {"an unknown tag", "ed25519 " + id + " " + signature},
        {"the tag in capitals", "ED25519PH " + id + " " + signature},
        {"an unknown key id", tag + " " + strangerId + " " + signature},
        {"the key id in capitals", tag + " " + upperId + " " + signature},
        {"a short key id", tag + " " + id.substr(2) + " " + signature},
        {"the key's signature under another's id", tag + " " + strangerId + " " + strangers},
        {"another key's signature under the key's id", tag + " " + id + " " + strangers},
        {"two spaces", tag + "  " + id + " " + signature},
        {"a tab", tag + "\t" + id + " " + signature},
        {"no key id", tag + " " + signature},
        {"the bare signature", signature},
        {"two lines", good + good},
    };
    const auto keys = publisher.Keys();
    for (const auto& c : refused) {
        EXPECT_FALSE(VerifyUpdateFile(keys, "1.0.1", "Kurvo.exe", file, c.line)) << c.what;
        EXPECT_FALSE(VerifyReview(keys, "1.0.1", "review", c.line)) << c.what;
    }
    const auto line = ReadSignatureLine(good);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->Signer, KeyIdOf(publisher.Key));
    EXPECT_FALSE(ReadSignatureLine(refused[0].line)) << "an unknown tag is no signature line";
}

// A build carries several keys while its publisher moves to a new one: a signature by any of
// them verifies, and a build with only the new key refuses the old one's.
TEST(UpdateSignature, AnyKeyOfTheListVerifiesAndNoOther) {
    test::TempFolder folder;
    const Publisher oldKey(folder, "old.key");
    const Publisher newKey(folder, "new.key");
    const auto file = folder.Path() / "Kurvo.exe_u";
    WriteFile(file, "new program");
    const std::string byOld = oldKey.Sign("1.0.1", "Kurvo.exe", file);
    const std::string byNew = newKey.Sign("1.0.1", "Kurvo.exe", file);

    const auto both = DecodePublicKeys(oldKey.Text + ";" + newKey.Text);
    ASSERT_TRUE(both);
    EXPECT_TRUE(VerifyUpdateFile(*both, "1.0.1", "Kurvo.exe", file, byOld));
    EXPECT_TRUE(VerifyUpdateFile(*both, "1.0.1", "Kurvo.exe", file, byNew));
    const auto onlyNew = DecodePublicKeys(newKey.Text);
    ASSERT_TRUE(onlyNew);
    EXPECT_FALSE(VerifyUpdateFile(*onlyNew, "1.0.1", "Kurvo.exe", file, byOld));
    EXPECT_TRUE(VerifyUpdateFile(*onlyNew, "1.0.1", "Kurvo.exe", file, byNew));
    EXPECT_FALSE(VerifyUpdateFile({}, "1.0.1", "Kurvo.exe", file, byNew)) << "no key at all";

    const std::string a = oldKey.Text, b = newKey.Text;
    const struct {
        std::string list;
        std::optional<std::vector<PublicKey>> keys;
    } lists[] = {
        {a, std::vector{oldKey.Key}},
        {a + "," + b, std::vector{oldKey.Key, newKey.Key}},
        {" " + a + " ;\t" + b + " ", std::vector{oldKey.Key, newKey.Key}},
        {"", std::nullopt},
        {a + ",", std::nullopt},
        {a + ",," + b, std::nullopt},
        {a + " " + b, std::nullopt},
        {a + ",not a key", std::nullopt},
    };
    for (const auto& c : lists)
        EXPECT_EQ(DecodePublicKeys(c.list), c.keys) << '"' << c.list << '"';
}

TEST(UpdateSignature, TheReviewSignatureCoversItsVersionAndEveryByte) {
    test::TempFolder folder;
    const Publisher publisher(folder);
    const Publisher stranger(folder, "other.key");
    const std::string review = "Hi<@>64<@>News<!>What is new<!>Kurvo.exe<$>data.txt";
    const auto about = folder.Path() / "about.asp";
    WriteFile(about, review);
    const std::string good = publisher.SignReview("1.0.1", about);
    const auto keys = publisher.Keys();
    EXPECT_TRUE(VerifyReview(keys, "1.0.1", review, good));

    const std::string fileSignature = publisher.Sign("1.0.1", "about.asp", about);
    const struct {
        const char* what;
        std::string version, review, signature;
    } refused[] = {
        {"a changed list", "1.0.1", "Hi<@>64<@>News<!>What is new<!>Kurvo.exe<$>evil.so", good},
        {"a dropped entry", "1.0.1", "Hi<@>64<@>News<!>What is new<!>Kurvo.exe", good},
        {"a changed text", "1.0.1", "Hi<@>64<@>News<!>What is old<!>Kurvo.exe<$>data.txt", good},
        {"a changed message", "1.0.1", "Ha<@>64<@>News<!>What is new<!>Kurvo.exe<$>data.txt", good},
        {"another version", "1.0.2", review, good},
        {"an empty signature", "1.0.1", review, ""},
        {"not base64", "1.0.1", review, "ed25519ph " + Fields(good)[1] + " %%%"},
        {"another key", "1.0.1", review, stranger.SignReview("1.0.1", about)},
        {"a file's signature over the same bytes", "1.0.1", review, fileSignature},
        {"a version with a NUL", std::string("1.0.1\0", 6), review, good},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(VerifyReview(keys, c.version, c.review, c.signature)) << c.what;
}

// libsodium's decoder reads every byte from 0x80 up as "/": such a text is no base64 at all.
TEST(UpdateSignature, OnlyTextsOfTheBase64AlphabetDecode) {
    const std::array<uint8_t, 32> ones = [] {
        std::array<uint8_t, 32> bytes{};
        bytes.fill(0xFF);
        return bytes;
    }();
    const std::string key = EncodeBase64(ones.data(), ones.size()); // "////...8="
    ASSERT_TRUE(DecodePublicKey(key));
    for (const char high : {'\x80', '\xB6', '\xFF'}) {
        std::string spoilt = key;
        spoilt[5] = high;
        EXPECT_FALSE(DecodePublicKey(spoilt)) << int(high);
    }
    // The 43rd character holds the key's last 4 bits and two zero bits: the build's key check
    // (cmake/KurvoUpdateKeys.cmake) lets exactly these 16 stand there.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string decoded;
    for (const char c : alphabet) {
        std::string spoilt = key;
        spoilt[42] = c;
        if (DecodePublicKey(spoilt)) decoded += c;
    }
    EXPECT_EQ(decoded, "AEIMQUYcgkosw048");

    test::TempFolder folder;
    const KeyPair pair = GenerateKeyPair();
    const auto file = folder.Path() / "Kurvo.exe_u";
    std::string signature;
    for (int i = 0; Fields(signature).back().find('/') == std::string::npos && i < 100; ++i) {
        WriteFile(file, "program " + std::to_string(i));
        signature = SignUpdateFile(pair.Secret, "1.0.1", "Kurvo.exe", file);
    }
    const std::vector<PublicKey> keys{pair.Public};
    ASSERT_TRUE(VerifyUpdateFile(keys, "1.0.1", "Kurvo.exe", file, signature));
    signature[signature.rfind('/')] = '\xAF';
    EXPECT_FALSE(VerifyUpdateFile(keys, "1.0.1", "Kurvo.exe", file, signature));
}

// The signed message joins version, name and file with NULs: a NUL moved from the file into the
// name, and the name into the version, would give the same message for another file.
TEST(UpdateSignature, AVersionOrNameWithANulNeitherSignsNorVerifies) {
    test::TempFolder folder;
    const Publisher publisher(folder);
    const auto file = folder.Path() / "Kurvo.exe_u";
    WriteFile(file, std::string("Genie.acs\0pictures", 18));
    const std::string good = publisher.Sign("1.0.1", "Kurvo.exe", file);
    WriteFile(file, "pictures");
    EXPECT_FALSE(VerifyUpdateFile(publisher.Keys(), std::string("1.0.1\0Kurvo.exe", 15),
                                  "Genie.acs", file, good));

    const KeyPair pair = GenerateKeyPair();
    for (const auto& [version, name] :
         {std::pair{std::string("1.0.1\0", 6), std::string("Kurvo.exe")},
          std::pair{std::string("1.0.1"), std::string("Kurvo\0.exe", 10)}})
        EXPECT_THROW(SignUpdateFile(pair.Secret, version, name, file), std::invalid_argument);
    EXPECT_THROW(SignReview(pair.Secret, std::string("1.0.1\0", 6), "review"),
                 std::invalid_argument);
}

} // namespace
} // namespace kurvo::update
