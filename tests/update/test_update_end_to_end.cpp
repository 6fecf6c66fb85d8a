// An update from end to end with the real programs: the main window (played by the driver)
// downloads version 1.0.1 from the update server on 127.0.0.1 and ends; the updater it writes
// out swaps the files in and starts the new Kurvo.exe (a stand-in that records its start); a
// second start of the real Kurvo.exe deletes the updater's file. With the publisher's key, a
// version published with kurvo-cli goes the same way; a review that is not the publisher's
// downloads nothing, and one file signed by another key stops the update before anything is
// swapped in.
#include "UpdateEndToEnd.h"

namespace kurvo::test {
namespace {

TEST_F(UpdateEndToEnd, TheNewVersionIsSwappedInAndStartedAndTheNextStartCleansUp) {
    Offer("1.0.1", {{"Kurvo.exe", ReadFile(standIn)}, {"Readme.txt", "the new readme"}});

    ASSERT_EQ(Update(), 0) << Messages();
    EXPECT_EQ(Messages(), kAnswered);
    EXPECT_EQ(server.RequestLines(),
              (std::vector<std::string>{
                  "GET /kurvo/checkuser.asp?UserName=kurvo&UserPass=secret HTTP/1.0",
                  "GET /kurvo/newver.asp HTTP/1.0", "GET /kurvo/1.0.1/about.asp HTTP/1.0",
                  "GET /kurvo/1.0.1/Kurvo.exe.bin HTTP/1.0",
                  "GET /kurvo/1.0.1/Readme.txt.bin HTTP/1.0"}));
    ExpectSwappedInAndCleanedUp();
}

// The publisher's side with kurvo-cli: a key pair, and version 1.0.1 published from a release
// folder straight into the update server's folder.
class SignedUpdateEndToEnd : public UpdateEndToEnd {
  protected:
    SignedUpdateEndToEnd() {
        const fs::path release = base.Path() / "release";
        fs::create_directory(release);
        fs::copy_file(standIn, release / "Kurvo.exe");
        WriteFile(release / "Readme.txt", "the new readme");
        publicKey = CliKeygen(Secret("publisher.key"));
        const CliRun run = RunCli({"publish", Secret("publisher.key"), "1.0.1", release.string(),
                                   server.Answers().string()});
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
    }
    std::string Secret(const char* name) const { return (base.Path() / name).string(); }
    std::string publicKey;
};

TEST_F(SignedUpdateEndToEnd, AVersionSignedByItsPublisherIsSwappedIn) {
    ASSERT_EQ(Update(publicKey), 0) << Messages();
    EXPECT_EQ(Messages(), kAnswered);
    ExpectSwappedInAndCleanedUp();
}

TEST_F(SignedUpdateEndToEnd, OneFileSignedByAnotherKeyLeavesEveryOldFileAndStartsNoUpdater) {
    CliKeygen(Secret("stranger.key"));
    const std::string served = (server.Answers() / "1.0.1" / "Readme.txt.bin").string();
    const CliRun resign = RunCli({"sign", Secret("stranger.key"), "1.0.1", "Readme.txt", served});
    ASSERT_EQ(resign.ExitCode, 0) << resign.Err;
    server.Answer("1.0.1/Readme.txt.sig", resign.Out);
    const std::string oldProgram = ReadFile(folder / "Kurvo.exe");

    EXPECT_EQ(Update(publicKey), 3) << "no update ready";

    EXPECT_EQ(Messages(), std::string(kAnswered) +
                              "Update Error!|16|The file 'Readme.txt' of version 1.0.1 is not "
                              "signed by the publisher of Kurvo.\n");
    EXPECT_EQ(ReadFile(folder / "Readme.txt"), "the old readme");
    EXPECT_TRUE(ReadFile(folder / "Kurvo.exe") == oldProgram);
    EXPECT_FALSE(fs::exists(folder / "KurvoUpdater.exe")) << "no updater written out";
    EXPECT_FALSE(fs::exists(folder / "Readme.txt_u"));
}

// A server that lists a subset of a signed version, its new Readme.txt beside the old program.
TEST_F(SignedUpdateEndToEnd, AReviewWithADroppedEntryDownloadsNothing) {
    const std::string about = ReadFile(server.Answers() / "1.0.1" / "about.asp");
    ASSERT_NE(about.find("Kurvo.exe<$>"), std::string::npos) << about;
    std::string subset = about;
    subset.erase(subset.find("Kurvo.exe<$>"), std::string("Kurvo.exe<$>").size());
    server.Answer("1.0.1/about.asp", subset);
    const std::string oldProgram = ReadFile(folder / "Kurvo.exe");

    EXPECT_EQ(Update(publicKey), 3) << "no update ready";

    EXPECT_EQ(Messages(), std::string(kAnswered) +
                              "Update Error!|16|The review of version 1.0.1 is not signed by the "
                              "publisher of Kurvo.\n");
    for (const std::string& line : server.RequestLines())
        EXPECT_EQ(line.find(".bin"), std::string::npos) << line;
    EXPECT_EQ(ReadFile(folder / "Readme.txt"), "the old readme");
    EXPECT_TRUE(ReadFile(folder / "Kurvo.exe") == oldProgram);
    EXPECT_EQ(FileNames(folder),
              (std::set<std::string>{"Config.XML", "Kurvo.exe", "Readme.txt", "kurvo-cli"}));
}

} // namespace
} // namespace kurvo::test
