// Signed update files: what kurvo-cli signs verifies in the client, and nothing else does.
#include "RunCli.h"
#include "TempFolder.h"
#include "update/UpdateSignature.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kurvo::update {
namespace {

using test::ReadFile;
using test::RunCli;
using test::WriteFile;

// A publisher's key made by kurvo-cli keygen, as a publisher would make it.
struct Publisher {
    explicit Publisher(const test::TempFolder& folder, const std::string& name = "secret.key")
        : SecretFile((folder.Path() / name).string()) {
        const std::string printed = test::CliKeygen(SecretFile);
        const auto key = DecodePublicKey(printed);
        EXPECT_TRUE(key.has_value()) << printed;
        if (key) Key = *key;
    }
    std::string Sign(const std::string& version, const std::string& name,
                     const std::filesystem::path& file) const {
        return test::CliSign(SecretFile, version, name, file);
    }
    std::string SecretFile;
    PublicKey Key{};
};

TEST(UpdateSignature, OnlyTheSignatureOfThisFileNameAndVersionByThePublisherVerifies) {
    test::TempFolder folder;
    const Publisher publisher(folder);
    const Publisher stranger(folder, "other.key");
    const auto file = folder.Path() / "Kurvo.exe_u";
    const std::string bytes(200000, 'k'); // more than one piece of the streamed read
    WriteFile(file, bytes);
    const std::string good = publisher.Sign("1.0.1", "Kurvo.exe", file);
    EXPECT_TRUE(VerifyUpdateFile(publisher.Key, "1.0.1", "Kurvo.exe", file, good));
    EXPECT_TRUE(VerifyUpdateFile(publisher.Key, "1.0.1", "Kurvo.exe", file, "  " + good + " \r\n"))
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
        {"a truncated signature", "1.0.1", "Kurvo.exe", good.substr(0, 40), bytes},
        {"another key", "1.0.1", "Kurvo.exe", stranger.Sign("1.0.1", "Kurvo.exe", file), bytes},
    };
    for (const Case& c : refused) {
        WriteFile(file, c.content);
        EXPECT_FALSE(VerifyUpdateFile(publisher.Key, c.version, c.name, file, c.signature))
            << c.what;
    }
    EXPECT_FALSE(
        VerifyUpdateFile(publisher.Key, "1.0.1", "Kurvo.exe", folder.Path() / "missing", good));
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

    test::TempFolder folder;
    const KeyPair pair = GenerateKeyPair();
    const auto file = folder.Path() / "Kurvo.exe_u";
    std::string signature;
    for (int i = 0; signature.find('/') == std::string::npos && i < 100; ++i) {
        WriteFile(file, "program " + std::to_string(i));
        signature = SignUpdateFile(pair.Secret, "1.0.1", "Kurvo.exe", file);
    }
    ASSERT_NE(signature.find('/'), std::string::npos);
    ASSERT_TRUE(VerifyUpdateFile(pair.Public, "1.0.1", "Kurvo.exe", file, signature));
    signature[signature.find('/')] = '\xAF';
    EXPECT_FALSE(VerifyUpdateFile(pair.Public, "1.0.1", "Kurvo.exe", file, signature));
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
    EXPECT_FALSE(VerifyUpdateFile(publisher.Key, std::string("1.0.1\0Kurvo.exe", 15), "Genie.acs",
                                  file, good));

    const KeyPair pair = GenerateKeyPair();
    for (const auto& [version, name] :
         {std::pair{std::string("1.0.1\0", 6), std::string("Kurvo.exe")},
          std::pair{std::string("1.0.1"), std::string("Kurvo\0.exe", 10)}})
        EXPECT_THROW(SignUpdateFile(pair.Secret, version, name, file), std::invalid_argument);
}

TEST(UpdateSignature, KeygenWritesAPrivateFileAndNeverOverwritesOne) {
    test::TempFolder folder;
    const Publisher publisher(folder);
    struct stat info {};
    ASSERT_EQ(stat(publisher.SecretFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string key = ReadFile(publisher.SecretFile);
    const test::CliRun again = RunCli({"keygen", publisher.SecretFile});
    EXPECT_NE(again.ExitCode, 0);
    EXPECT_NE(again.Err.find("exists"), std::string::npos) << again.Err;
    EXPECT_EQ(ReadFile(publisher.SecretFile), key);
}

TEST(UpdateSignature, PublishLaysOutEveryProgramFileSignedWithTheServersPages) {
    test::TempFolder folder;
    const Publisher publisher(folder);
    const auto program = folder.Path() / "program";
    std::filesystem::create_directories(program);
    WriteFile(program / "Kurvo.exe", "new program");
    WriteFile(program / "Genie.acs", "character");
    WriteFile(program / "Config.XML", "<Settings/>");
    WriteFile(program / "Kurvo.exe_u", "a leftover of an update");
    const auto out = folder.Path() / "site";
    const test::CliRun run =
        RunCli({"publish", publisher.SecretFile, "1.0.1", program.string(), out.string()});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;

    EXPECT_EQ(test::FileNames(out / "1.0.1"),
              (std::set<std::string>{"Genie.acs.bin", "Genie.acs.sig", "Kurvo.exe.bin",
                                     "Kurvo.exe.sig", "about.asp"}));
    EXPECT_EQ(ReadFile(out / "newver.asp"), "|1.0.1|\n");
    const std::string about = ReadFile(out / "1.0.1" / "about.asp");
    EXPECT_EQ(about.substr(about.rfind("<!>")), "<!>Genie.acs<$>Kurvo.exe");
    for (const std::string name : {"Kurvo.exe", "Genie.acs"}) {
        EXPECT_EQ(ReadFile(out / "1.0.1" / (name + ".bin")), ReadFile(program / name));
        EXPECT_TRUE(VerifyUpdateFile(publisher.Key, "1.0.1", name, out / "1.0.1" / (name + ".bin"),
                                     ReadFile(out / "1.0.1" / (name + ".sig"))))
            << name;
    }

    const test::CliRun named = RunCli(
        {"publish", publisher.SecretFile, "1.0.2", program.string(), out.string(), "Kurvo.exe"});
    ASSERT_EQ(named.ExitCode, 0) << named.Err;
    EXPECT_EQ(test::FileNames(out / "1.0.2"),
              (std::set<std::string>{"Kurvo.exe.bin", "Kurvo.exe.sig", "about.asp"}));
    for (const std::string bad : {"../Kurvo.exe", "a/b", "a\\b", "..", ""})
        EXPECT_NE(
            RunCli({"publish", publisher.SecretFile, "1.0.3", program.string(), out.string(), bad})
                .ExitCode,
            0)
            << bad;
}

} // namespace
} // namespace kurvo::update
