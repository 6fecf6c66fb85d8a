// Performing Update in a program that carries the publisher's key: each file is kept only when
// its signature, fetched beside it, verifies; anything else deletes the copy and readies no
// update.
#include "DownloadFilesFixture.h"
#include "RunCli.h"

namespace kurvo::test {
namespace {

class SignedDownload : public DownloadFiles {
  protected:
    SignedDownload() {
        publicKey = CliKeygen(folder.Path() / "publisher.key");
        CliKeygen(folder.Path() / "stranger.key");
        OverrideUpdatePublicKey(publicKey);
    }
    ~SignedDownload() override { OverrideUpdatePublicKey(std::nullopt); }

    std::string Sign(const std::string& version, const std::string& name, const std::string& bytes,
                     const char* key = "publisher.key") const {
        const fs::path file = folder.Path() / "to-sign";
        WriteFile(file, bytes);
        const std::string signature = CliSign(folder.Path() / key, version, name, file);
        fs::remove(file);
        return signature;
    }
    void OfferSigned(const std::string& name, const std::string& bytes) const {
        Offer(name, bytes);
        server->Answer("1.0.1/" + name + ".sig", Sign("1.0.1", name, bytes));
    }

    std::string publicKey;
};

TEST_F(SignedDownload, FilesWhoseSignaturesVerifyAreKept) {
    OfferSigned("Kurvo.exe", Bytes(300000));
    OfferSigned("data.txt", "new data");

    EXPECT_EQ(Run("Kurvo.exe<$>data.txt"), QDialog::Accepted);

    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
    EXPECT_EQ(server->RequestLines(),
              (std::vector<std::string>{"GET /kurvo/1.0.1/Kurvo.exe.bin HTTP/1.0",
                                        "GET /kurvo/1.0.1/Kurvo.exe.sig HTTP/1.0",
                                        "GET /kurvo/1.0.1/data.txt.bin HTTP/1.0",
                                        "GET /kurvo/1.0.1/data.txt.sig HTTP/1.0"}));
    EXPECT_EQ(FileNames(folder.Path()),
              (std::set<std::string>{"Kurvo.exe_u", "data.txt_u", ".kurvo-update", "publisher.key",
                                     "stranger.key"}));
    EXPECT_TRUE(state.UpdateReady);
}

TEST_F(SignedDownload, AFileWithoutItsPublishersSignatureIsDeletedAndNoUpdateIsReady) {
    const std::string bytes = Bytes(5000);
    std::string flipped = bytes;
    flipped[100] = static_cast<char>(flipped[100] ^ 1);
    struct Case {
        const char* what;
        std::string served;                   // the second file's bytes on the server
        std::optional<std::string> signature; // its .sig; none: 404
    };
    const Case cases[] = {
        {"a flipped byte", flipped, Sign("1.0.1", "second.dat", bytes)},
        {"one byte longer", bytes + "x", Sign("1.0.1", "second.dat", bytes)},
        {"another file's signature", bytes, Sign("1.0.1", "first.txt", "first")},
        {"the signature for another version", bytes, Sign("1.0.2", "second.dat", bytes)},
        {"no signature", bytes, std::nullopt},
        {"an empty signature", bytes, ""},
        {"a text that is no base64", bytes, "not a signature at all\n"},
        {"another key's signature", bytes, Sign("1.0.1", "second.dat", bytes, "stranger.key")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.emplace();
        OverrideUpdateBaseURL(server->BaseURL());
        OfferSigned("first.txt", "first");
        Offer("second.dat", c.served);
        if (c.signature) server->Answer("1.0.1/second.dat.sig", *c.signature);
        fs::remove(folder.Path() / "first.txt_u");
        messages.clear();
        state.UpdateReady = false;

        Run("first.txt<$>second.dat<$>third.txt", [&](frmDownloadFiles& dialog) {
            if (!messages.empty()) dialog.close();
        });

        EXPECT_EQ(messages, std::vector<QString>{"Update Error!|16|The file 'second.dat' of "
                                                 "version 1.0.1 is not signed by the publisher "
                                                 "of Kurvo."});
        EXPECT_FALSE(fs::exists(folder.Path() / "second.dat_u"));
        EXPECT_EQ(ReadFile(folder.Path() / "first.txt_u"), "first") << "it was signed";
        EXPECT_FALSE(state.UpdateReady);
        EXPECT_EQ(server->RequestLines().size(), 4u) << "nothing fetched after the refusal";
    }
}

TEST_F(SignedDownload, ABuildWithoutAKeyFetchesNoSignatures) {
    OverrideUpdatePublicKey("");
    Offer("data.txt", "unsigned");

    EXPECT_EQ(Run("data.txt"), QDialog::Accepted);

    EXPECT_EQ(server->RequestLines(), Requests({"data.txt"}));
    EXPECT_TRUE(state.UpdateReady);
}

} // namespace
} // namespace kurvo::test
