// The pending update's manifest: exactly the texts it writes are read back, and anything else
// (cut short, a bad field, a name an update may not replace) is no manifest at all.
#include "TempFolder.h"
#include "platform/UpdateManifest.h"

#include <gtest/gtest.h>

namespace kurvo {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// The SHA-256 of the three bytes "abc", which the second test computes from a real file; hence the
// size 3 in most entries below.
const std::string kHash = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const std::string kHead = "Kurvo update manifest 1\nversion 1.0.1\n";

TEST(UpdateManifest, ReadsTheTextsItWritesAndNoOthers) {
    struct Case {
        const char* what;
        std::string text;
        bool good;
    };
    // An entry holds the size, the hash, the signature in base64 or "-" for none, and then the
    // name, which runs to the end of the line and may contain blanks.
    const std::string entry = "file 3 " + kHash + " - Kurvo.exe\n";
    // The bad texts stay close to a good one, so that a single rule rejects them. The size
    // 18446744073709551616 is 2^64, one more than 64 bits hold; substr(1) leaves 63 hash digits;
    // "BA" with substr(2) keeps all 64 and changes only their case.
    const std::vector<Case> cases = {
        {"one unsigned entry", kHead + entry + "end\n", true},
        {"a signed entry", kHead + "file 3 " + kHash + " c2lnCg== Kurvo.exe\nend\n", true},
        {"a name with blanks", kHead + "file 0 " + kHash + " - my file.txt\nend\n", true},
        {"no entries", kHead + "end\n", true},
        {"no end line", kHead + entry, false},
        {"end without its line feed", kHead + entry + "end", false},
        {"something after the end", kHead + entry + "end\nfile\n", false},
        {"another format", "Kurvo update manifest 2\nversion 1.0.1\n" + entry + "end\n", false},
        {"a carriage return", kHead + "file 3 " + kHash + " - Kurvo.exe\r\nend\n", false},
        {"an unknown line", kHead + entry + "size 3\nend\n", false},
        {"no version", "Kurvo update manifest 1\n" + entry + "end\n", false},
        {"an empty version", "Kurvo update manifest 1\nversion \n" + entry + "end\n", false},
        {"a size with a sign", kHead + "file +3 " + kHash + " - Kurvo.exe\nend\n", false},
        {"a size past 64 bits",
         kHead + "file 18446744073709551616 " + kHash + " - Kurvo.exe\nend\n", false},
        {"a short hash", kHead + "file 3 " + kHash.substr(1) + " - Kurvo.exe\nend\n", false},
        {"an upper-case hash", kHead + "file 3 BA" + kHash.substr(2) + " - Kurvo.exe\nend\n",
         false},
        {"a signature that is not base64", kHead + "file 3 " + kHash + " s\xC3g== a\nend\n", false},
        {"no name", kHead + "file 3 " + kHash + " - \nend\n", false},
        {"a path", kHead + "file 3 " + kHash + " - ../Kurvo.exe\nend\n", false},
        {"a staged copy's name", kHead + "file 3 " + kHash + " - Kurvo.exe_u\nend\n", false},
        {"the settings", kHead + "file 3 " + kHash + " - config.xml\nend\n", false},
        {"the updater", kHead + "file 3 " + kHash + " - KurvoUpdater.exe\nend\n", false},
        {"the manifest itself", kHead + "file 3 " + kHash + " - .kurvo-update\nend\n", false},
        {"the same name twice", kHead + entry + entry + "end\n", false},
    };
    for (const Case& c : cases) {
        const auto manifest = ParseManifest(c.text);
        // Not an ASSERT, so a failing case does not hide those after it; the check below then
        // keeps an empty result from being dereferenced.
        EXPECT_EQ(manifest.has_value(), c.good) << c.what;
        if (manifest) {
            // The text must come back byte for byte, so a reader that accepted a second spelling
            // of the same manifest would fail here.
            EXPECT_EQ(ManifestText(*manifest), c.text) << c.what;
        }
    }
}

TEST(UpdateManifest, ComesBackWholeFromTheFolderWithTheDigestsOfItsFiles) {
    TempFolder folder;
    test::WriteFile(folder.Path() / "abc", "abc");
    const auto digest = DigestFile((folder.Path() / "abc").string());
    ASSERT_TRUE(digest);
    EXPECT_EQ(digest->Size, 3u);
    // No Kurvo.exe exists in this folder, so writing and reading must not depend on the named
    // files being there. Its entry also covers an empty signature and a size of 1048576.
    UpdateManifest manifest{
        "2.0 beta",
        {{"abc", digest->Size, digest->Hash, "sig\n"}, {"Kurvo.exe", 1u << 20, {}, ""}}};

    ASSERT_EQ(WriteManifest(folder.AsAppFolder(), manifest), 0);
    const auto read = ReadManifest(folder.AsAppFolder());

    ASSERT_TRUE(read);
    // Comparing the texts covers the version, the order of the entries and all their fields at
    // once.
    EXPECT_EQ(ManifestText(*read), ManifestText(manifest));
    // The line feeds at both ends make this match a whole line. The four bytes of "sig\n" become
    // eight base64 characters, two of them padding.
    EXPECT_NE(ManifestText(*read).find("\nfile 3 " + kHash + " c2lnCg== abc\n"), std::string::npos)
        << "the SHA-256 of \"abc\" and the .sig text's base64";
    EXPECT_EQ(read->Entries[0].Signature, "sig\n");
    // Writing the manifest must leave no temporary file behind.
    EXPECT_EQ(test::FileNames(folder.Path()), (std::set<std::string>{"abc", ".kurvo-update"}));
    EXPECT_FALSE(DigestFile((folder.Path() / "missing").string()));
    EXPECT_FALSE(DigestFile(folder.Path().string())) << "a folder is no file";
    fs::remove(folder.Path() / ".kurvo-update");
    EXPECT_FALSE(ReadManifest(folder.AsAppFolder()));
}

} // namespace
} // namespace kurvo
