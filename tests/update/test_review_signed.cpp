// The review in a program built with the publisher's keys, without a window, against versions
// that kurvo-cli published into the test update server: nothing of a review is shown or kept
// unless its about.sig verifies for that version by one of the keys, a version that is not
// newer than the program's own is refused though its publisher signed it, and the whole signed
// version then downloads with each file's signature in the manifest.
#include "EngineFixture.h"
#include "Publisher.h"
#include "platform/UpdateManifest.h"
#include "update/FileDownload.h"
#include "update/ReviewFetch.h"

namespace kurvo::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

struct ReviewView : ReviewFetch::View {
    void ShowReview(const std::string& text) override { Log.push_back("shows " + text); }
    void CloseReview() override { Log.push_back("closed"); }
    Lines Log;
};

struct QuietView : FileDownload::View {
    void FileStarting(int32_t) override {}
    void FileProgress(const std::string&, int32_t) override {}
    void FileEnded(bool) override {}
    void UpdateCompleted() override {}
};

constexpr const char* kReview = "Read this<@>64<@>News<!>What is new<!>Kurvo.exe<$>data.txt";

std::string NotSigned(const std::string& version) {
    return "Update Error!|16|The review of version " + version +
           " is not signed by the publisher of Kurvo.";
}

// The line with its first field (the tag) or its second (the key id) replaced.
std::string WithField(const std::string& line, size_t field, const std::string& text) {
    const size_t first = line.find(' '), second = line.find(' ', first + 1);
    return field == 0 ? text + line.substr(first)
                      : line.substr(0, first + 1) + text + line.substr(second);
}

class SignedReview : public EngineTest {
  protected:
    SignedReview() {
        fs::create_directories(release);
        WriteFile(release / "Kurvo.exe", "new program");
        WriteFile(release / "data.txt", "new data");
        Publish(publisher, "1.0.1");
    }
    // Version `version` of the release, published by p, its review replaced by kReview and
    // signed again by p as a publisher does after an edit.
    void Publish(const Publisher& p, const std::string& version) const {
        const CliRun run =
            RunCli({"publish", p.SecretFile, version, release.string(), Answers().string()});
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        WriteFile(Answers() / version / "about.asp", kReview);
        WriteFile(Answers() / version / "about.sig",
                  p.SignReview(version, Answers() / version / "about.asp"));
    }
    fs::path Answers() const { return server->Answers(); }

    struct Outcome {
        Lines boxes, view;
        std::string list;
        Lines requests; // this review's, below the version's folder
    };
    Outcome Review(const std::string& keys, const std::string& version = "1.0.1") {
        prompts.Shown.clear();
        ReviewView view;
        const size_t before = server->RequestLines().size();
        ReviewFetch review(Source(keys), prompts, view, version, {1, 0, 0});
        review.Start();
        EXPECT_TRUE(PumpUntil([&] { return !view.Log.empty(); }));
        PumpUntil([] { return false; }, 50); // whatever would follow
        const Lines all = server->RequestLines();
        Outcome outcome{prompts.Shown, view.Log, review.FileList(), {}};
        const std::string folderRequest = Request(version + "/");
        const std::string prefix = folderRequest.substr(0, folderRequest.find(" HTTP"));
        for (size_t i = before; i < all.size(); ++i)
            outcome.requests.push_back(
                all[i].substr(prefix.size(), all[i].find(" HTTP") - prefix.size()));
        return outcome;
    }
    // The files of the list downloaded by a build with these keys; the manifest, or nothing.
    std::optional<UpdateManifest> Download(const std::string& keys, const std::string& list) {
        prompts.Shown.clear();
        bool ready = false;
        QuietView view;
        FileDownload run(Source(keys), prompts, view, program.AsAppFolder(), ready);
        EXPECT_TRUE(run.Start(list, "1.0.1"));
        EXPECT_TRUE(PumpUntil([&] { return !run.Running(); }));
        if (!ready) return std::nullopt;
        return ReadManifest(program.AsAppFolder());
    }

    TempFolder folder, program;
    const Publisher publisher{folder};
    const Publisher stranger{folder, "stranger.key"};
    const fs::path release = folder.Path() / "release";
};

TEST_F(SignedReview, IsShownOnlyOnceItsSignatureVerifiesAndItsFilesKeepTheirsInTheManifest) {
    const Outcome shown = Review(publisher.Text);
    EXPECT_EQ(shown.boxes, Lines{"News|64|Read this"});
    EXPECT_EQ(shown.view, Lines{"shows What is new"});
    EXPECT_EQ(shown.list, "Kurvo.exe<$>data.txt");
    EXPECT_EQ(shown.requests, (Lines{"about.asp", "about.sig"}));

    const auto manifest = Download(publisher.Text, shown.list);
    ASSERT_TRUE(manifest) << (prompts.Shown.empty() ? "" : prompts.Shown.back());
    ASSERT_EQ(manifest->Entries.size(), 2u);
    for (const ManifestEntry& entry : manifest->Entries)
        EXPECT_EQ(entry.Signature, ReadFile(Answers() / "1.0.1" / (entry.Name + ".sig")))
            << entry.Name;
}

TEST_F(SignedReview, AnythingElseIsNeitherShownNorKeptAndNothingIsDownloaded) {
    Publish(publisher, "1.0.2");
    const fs::path about = Answers() / "1.0.1" / "about.asp";
    const fs::path sig = Answers() / "1.0.1" / "about.sig";
    const std::string good = ReadFile(sig);
    const struct {
        const char* what;
        std::function<void()> spoil;
    } cases[] = {
        {"a changed list",
         [&] { WriteFile(about, "Read this<@>64<@>News<!>What is new<!>Kurvo.exe<$>evil.so"); }},
        {"a dropped entry",
         [&] { WriteFile(about, "Read this<@>64<@>News<!>What is new<!>data.txt"); }},
        {"a changed text",
         [&] { WriteFile(about, "Read this<@>64<@>News<!>What is old<!>Kurvo.exe<$>data.txt"); }},
        {"a changed message",
         [&] { WriteFile(about, "Read that<@>48<@>News<!>What is new<!>Kurvo.exe<$>data.txt"); }},
        {"another version's review",
         [&] {
             fs::copy_file(Answers() / "1.0.2" / "about.asp", about,
                           fs::copy_options::overwrite_existing);
             fs::copy_file(Answers() / "1.0.2" / "about.sig", sig,
                           fs::copy_options::overwrite_existing);
         }},
        {"a missing about.sig", [&] { fs::remove(sig); }},
        {"an empty about.sig", [&] { WriteFile(sig, ""); }},
        {"a non-base64 about.sig",
         [&] {
             WriteFile(sig, "ed25519ph " + update::KeyIdText(update::KeyIdOf(publisher.Key)) +
                                " not/base64!\n");
         }},
        {"a signature by another key",
         [&] { WriteFile(sig, stranger.SignReview("1.0.1", about)); }},
        {"another key's signature under the publisher's key id",
         [&] {
             WriteFile(sig, WithField(stranger.SignReview("1.0.1", about), 1,
                                      update::KeyIdText(update::KeyIdOf(publisher.Key))));
         }},
        {"an unknown key id",
         [&] {
             WriteFile(sig, WithField(good, 1, update::KeyIdText(update::KeyIdOf(stranger.Key))));
         }},
        {"an unknown tag", [&] { WriteFile(sig, WithField(good, 0, "ed25519")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(about, kReview);
        WriteFile(sig, good);
        c.spoil();

        const Outcome refused = Review(publisher.Text);

        EXPECT_EQ(refused.boxes, Lines{NotSigned("1.0.1")}) << "not even the server's own box";
        EXPECT_EQ(refused.view, Lines{"closed"});
        EXPECT_EQ(refused.list, "");
        EXPECT_EQ(refused.requests, (Lines{"about.asp", "about.sig"}));
    }
}

// An old version its publisher once signed, served again, is no update.
TEST_F(SignedReview, AVersionNotNewerThanTheProgramsIsRefusedThoughSigned) {
    for (const std::string version : {"1.0.0", "0.9.9", "1.0.0.0"}) {
        SCOPED_TRACE(version);
        Publish(publisher, version);
        const Outcome refused = Review(publisher.Text, version);
        EXPECT_EQ(refused.boxes, Lines{NotSigned(version)});
        EXPECT_EQ(refused.view, Lines{"closed"});
        EXPECT_EQ(refused.list, "");
        EXPECT_EQ(refused.requests, Lines{"about.asp"}) << "its signature is not even asked for";
    }
}

// While the publisher moves to a new key, a build with both takes a version signed with
// either; a build with only the new key refuses the old key's review and files.
TEST_F(SignedReview, EitherKeyOfTheBuildIsTakenAndABuildWithOnlyTheNewKeyRefusesTheOld) {
    const Publisher& oldKey = publisher;
    const Publisher newKey(folder, "new.key");
    const std::string both = oldKey.Text + ";" + newKey.Text;
    const std::string list = "Kurvo.exe<$>data.txt";

    EXPECT_EQ(Review(both).view, Lines{"shows What is new"}) << "signed with the old key";
    EXPECT_TRUE(Download(both, list));
    EXPECT_EQ(Review(newKey.Text).boxes, Lines{NotSigned("1.0.1")});
    EXPECT_FALSE(Download(newKey.Text, list));
    EXPECT_EQ(prompts.Shown, Lines{"Update Error!|16|The file 'Kurvo.exe' of version 1.0.1 is "
                                   "not signed by the publisher of Kurvo."});

    Publish(newKey, "1.0.1");
    EXPECT_EQ(Review(both).view, Lines{"shows What is new"}) << "signed with the new key";
    EXPECT_TRUE(Download(both, list));
    EXPECT_EQ(Review(newKey.Text).view, Lines{"shows What is new"});
    EXPECT_TRUE(Download(newKey.Text, list));
}

} // namespace
} // namespace kurvo::test
