// The publisher's commands of kurvo-cli: keygen, publish, sign-review and the pre-flight check
// verify, on a real site folder.
#include "Publisher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kurvo::test {
namespace {

namespace fs = std::filesystem;

// Both the mode and the bytes of the secret file matter here: a second run on the same path has to
// fail and leave the key as it was, because a program built with the old public key refuses
// whatever a replacement key signs.
TEST(Publish, KeygenWritesAPrivateFileNeverOverwritesOneAndPrintsTheKeyAndItsId) {
    TempFolder folder;
    const fs::path secret = folder.Path() / "secret.key";
    const CliRun run = RunCli({"keygen", secret.string()});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    struct stat info {};
    ASSERT_EQ(stat(secret.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The first output line is cut after 24 characters, the length of "KURVO_UPDATE_PUBLIC_KEY=",
    // which leaves the bare key. The whole output is then rebuilt from that key and compared, so a
    // stray extra line fails too.
    const std::string key = run.Out.substr(0, run.Out.find('\n')).substr(24);
    const auto decoded = update::DecodePublicKey(key);
    ASSERT_TRUE(decoded) << run.Out;
    EXPECT_EQ(run.Out, "KURVO_UPDATE_PUBLIC_KEY=" + key + "\nkey id " +
                           update::KeyIdText(update::KeyIdOf(*decoded)) + "\n");

    // Read before the second run: a non-zero exit alone would not show that the file was left
    // untouched.
    const std::string written = ReadFile(secret);
    const CliRun again = RunCli({"keygen", secret.string()});
    EXPECT_NE(again.ExitCode, 0);
    EXPECT_NE(again.Err.find("exists"), std::string::npos) << again.Err;
    EXPECT_EQ(ReadFile(secret), written);
}

TEST(Publish, LaysOutEveryProgramFileAndTheReviewSignedWithTheServersPages) {
    TempFolder folder;
    const Publisher publisher(folder);
    const auto program = folder.Path() / "program";
    fs::create_directories(program);
    WriteFile(program / "Kurvo.exe", "new program");
    WriteFile(program / "Genie.acs", "character");
    // Differs from the config.xml below only in case and is not in the skipped array, yet the
    // exact listing further down has no Config.XML.bin: the settings are left out under either
    // spelling.
    WriteFile(program / "Config.XML", "<Settings/>");
    // What a live program folder holds besides: every client would refuse a list naming one.
    const std::string skipped[] = {"Kurvo.exe_u",           "KurvoUpdater.exe",  ".kurvo-update",
                                   ".kurvo-installing",     ".kurvo-download-7", "config.xml",
                                   "..kurvo-update.Ab12Cd", "empty.dat"};
    // Only empty.dat is written without content, so it is skipped for its size and the others for
    // their names alone.
    for (const std::string& name : skipped)
        WriteFile(program / name, name == "empty.dat" ? "" : "not a file of the version");
    const auto out = folder.Path() / "site";
    const CliRun run =
        RunCli({"publish", publisher.SecretFile, "1.0.1", program.string(), out.string()});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // A skipped file is reported on stderr but does not fail the run, which has just exited with
    // 0.
    for (const std::string& name : skipped)
        EXPECT_NE(run.Err.find("skipped " + name + ":"), std::string::npos) << run.Err;

    // An exact set, so that an unexpected extra file fails as well: two program files give a .bin
    // and a .sig each, and the review adds its own two, six in all.
    EXPECT_EQ(FileNames(out / "1.0.1"),
              (std::set<std::string>{"Genie.acs.bin", "Genie.acs.sig", "Kurvo.exe.bin",
                                     "Kurvo.exe.sig", "about.asp", "about.sig"}));
    EXPECT_EQ(ReadFile(out / "newver.asp"), "|1.0.1|\n");
    const std::string about = ReadFile(out / "1.0.1" / "about.asp");
    // The file list is the last section of the review, hence the search from the end. Its names
    // are in alphabetical order, although Kurvo.exe was written to the folder first.
    EXPECT_EQ(about.substr(about.rfind("<!>")), "<!>Genie.acs<$>Kurvo.exe");
    EXPECT_TRUE(update::VerifyReview(publisher.Keys(), "1.0.1", about,
                                     ReadFile(out / "1.0.1" / "about.sig")));
    // The signature is bound to the bare program name, such as Kurvo.exe, while the bytes are
    // served as Kurvo.exe.bin. Verifying under the served name would fail.
    for (const std::string name : {"Kurvo.exe", "Genie.acs"}) {
        EXPECT_EQ(ReadFile(out / "1.0.1" / (name + ".bin")), ReadFile(program / name));
        EXPECT_TRUE(update::VerifyUpdateFile(publisher.Keys(), "1.0.1", name,
                                             out / "1.0.1" / (name + ".bin"),
                                             ReadFile(out / "1.0.1" / (name + ".sig"))))
            << name;
    }

    // Names given after the site folder limit the version to those files: Genie.acs is still in
    // the program folder but does not appear in 1.0.2.
    const CliRun named = RunCli(
        {"publish", publisher.SecretFile, "1.0.2", program.string(), out.string(), "Kurvo.exe"});
    ASSERT_EQ(named.ExitCode, 0) << named.Err;
    EXPECT_EQ(FileNames(out / "1.0.2"),
              (std::set<std::string>{"Kurvo.exe.bin", "Kurvo.exe.sig", "about.asp", "about.sig"}));
    // A name that a scan of the folder passes over with a note is an error when asked for
    // explicitly. The last case repeats Kurvo.exe with another name in between, so comparing
    // neighbours only would not find it.
    const std::vector<std::string> refused[] = {{"../Kurvo.exe"},
                                                {"a/b"},
                                                {"a\\b"},
                                                {".."},
                                                {""},
                                                {"KurvoUpdater.exe"},
                                                {"config.xml"},
                                                {".kurvo-update"},
                                                {"empty.dat"},
                                                {"Kurvo.exe", "Genie.acs", "Kurvo.exe"}};
    for (const auto& names : refused) {
        std::vector<std::string> args{"publish", publisher.SecretFile, "1.0.3", program.string(),
                                      out.string()};
        args.insert(args.end(), names.begin(), names.end());
        EXPECT_NE(RunCli(args).ExitCode, 0) << names.back();
    }
    // All the refused runs used this version, so the missing folder shows that the names are
    // checked before anything is laid out. A check made halfway would leave part of a version
    // behind.
    EXPECT_FALSE(fs::exists(out / "1.0.3"));
}

// A site published by kurvo-cli publish, then spoilt in one way per case: verify names the
// first fault, and an edited review passes again once sign-review has signed it anew.
class Verify : public ::testing::Test {
  protected:
    // Runs after the member initialisers below, so the key files and paths already exist here.
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    Verify() {
        const fs::path program = folder.Path() / "program";
        fs::create_directories(program);
        WriteFile(program / "Kurvo.exe", "new program");
        WriteFile(program / "data.txt", "new data");
        const CliRun run =
            RunCli({"publish", publisher.SecretFile, "1.0.1", program.string(), site.string()});
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
    }
    // The keys are passed on as plain text, so a test can hand over one key, a list or something
    // that is no key.
    CliRun Check(const std::string& keys, const std::string& version = "1.0.1") const {
        return RunCli({"verify", keys, site.string(), version});
    }
    // The review replaced and signed by the publisher, as after an edit.
    void Review(const std::string& text) const {
        // The text has to be on disk before it is signed, since SignReview is given the path. As
        // the signature is then right, a case built with this reaches the checks of the review's
        // content instead of stopping at about.sig.
        WriteFile(served / "about.asp", text);
        WriteFile(served / "about.sig", publisher.SignReview("1.0.1", served / "about.asp"));
    }

    // Declaration order is initialisation order: both publishers and site need folder, and served
    // needs site. Reordering these members would use them before they are constructed.
    TempFolder folder;
    const Publisher publisher{folder};
    const Publisher stranger{folder, "stranger.key"};
    const fs::path site = folder.Path() / "site";
    const fs::path served = site / "1.0.1";
};

TEST_F(Verify, APublishedSiteAndAnEditedReviewSignedAgainPass) {
    const CliRun run = Check(publisher.Text);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "version 1.0.1: its review and 2 file(s) are signed, as a program with "
                       "this key takes them\n");
    // The new list leaves out data.txt although its files are still served; a version may hold
    // more than its review names.
    Review("Hi<@>64<@>News<!>Kurvo 1.0.1 reads better.<!>Kurvo.exe");
    // The matching key stands second, so a check that tried only the first key of the list would
    // fail here.
    EXPECT_EQ(Check(stranger.Text + "," + publisher.Text).ExitCode, 0) << "one key of a list";
}

TEST_F(Verify, NamesTheFirstFault) {
    // Well formed and listing the same files as the published review, so the only thing wrong with
    // it is the signature left over from before.
    const std::string unsignedReview = " <!>Edited, not signed again<!>Kurvo.exe<$>data.txt";
    const struct {
        const char* what;
        std::function<void()> spoil;
        std::string fault; // what stderr holds
        // Only the first case overrides this; the others check the version the fixture published.
        std::string version = "1.0.1";
    } cases[] = {
        {"a version of letters", [] {}, "the version 1.0.x is not numbers between dots", "1.0.x"},
        {"newver.asp announcing another version",
         [&] { WriteFile(site / "newver.asp", "|1.0.2|"); },
         "newver.asp: announces the version 1.0.2, not 1.0.1"},
        {"an edited review", [&] { WriteFile(served / "about.asp", unsignedReview); },
         "about.sig: does not verify for about.asp of version 1.0.1"},
        {"no review signature", [&] { fs::remove(served / "about.sig"); }, "about.sig: missing"},
        {"a review signed by another key",
         [&] {
             // Signed for the right version and the right bytes, so the key is the only
             // difference. The expected message names the signer's key id, not just a failed
             // verification.
             WriteFile(served / "about.sig", stranger.SignReview("1.0.1", served / "about.asp"));
         },
         "about.sig: signed by the key id " + update::KeyIdText(update::KeyIdOf(stranger.Key)) +
             ", which is not among PUBLIC_KEY's"},
        {"an untagged review signature", [&] { WriteFile(served / "about.sig", "c2lnbmF0dXJl\n"); },
         "about.sig: not a signature line (ed25519ph KEYID SIGNATURE)"},
        {"a malformed review", [&] { Review("no sections"); }, "about.asp: not a review answer"},
        {"a path in the list", [&] { Review(" <!>R<!>Kurvo.exe<$>../evil"); },
         "about.asp: its file list is not a list of file names of the program folder"},
        {"the updater in the list", [&] { Review(" <!>R<!>Kurvo.exe<$>KurvoUpdater.exe"); },
         "about.asp: its file list names KurvoUpdater.exe, which an update may not replace"},
        {"the manifest in the list", [&] { Review(" <!>R<!>.kurvo-update<$>Kurvo.exe"); },
         "its file list names .kurvo-update, which an update may not replace"},
        {"a temporary of the manifest in the list",
         [&] { Review(" <!>R<!>..kurvo-update.Ab12Cd<$>Kurvo.exe"); },
         "its file list names ..kurvo-update.Ab12Cd, which an update may not replace"},
        {"the settings in another case", [&] { Review(" <!>R<!>Kurvo.exe<$>config.xml"); },
         "its file list names config.xml, which an update may not replace"},
        {"a name listed twice", [&] { Review(" <!>R<!>Kurvo.exe<$>data.txt<$>Kurvo.exe"); },
         "about.asp: its file list names Kurvo.exe twice"},
        {"a review past 1 MiB",
         [&] { Review(" <!>" + std::string(1024 * 1024, 'R') + "<!>Kurvo.exe"); },
         "about.asp: longer than the 1 MiB"},
        {"an empty file", [&] { WriteFile(served / "data.txt.bin", ""); }, "data.txt.bin: empty"},
        {"a file of 2 GiB",
         [&] { fs::resize_file(served / "data.txt.bin", uintmax_t{1} << 31); }, // sparse
         "data.txt.bin: 2 GiB or more"},
        {"a listed file not served", [&] { Review(" <!>R<!>Kurvo.exe<$>more.txt"); },
         "more.txt.bin: missing"},
        {"a changed file", [&] { WriteFile(served / "data.txt.bin", "evil data"); },
         "data.txt.sig: does not verify for"},
        {"a file signed by another key",
         [&] {
             WriteFile(served / "data.txt.sig",
                       stranger.Sign("1.0.1", "data.txt", served / "data.txt.bin"));
         },
         "data.txt.sig: signed by the key id"},
    };
    // Taken before any case runs. Each case starts from this copy, so one fault cannot hide the
    // next.
    const fs::path pristine = folder.Path() / "pristine";
    fs::copy(site, pristine, fs::copy_options::recursive);
    for (const auto& c : cases) {
        // The folder is removed first because fs::copy without an overwrite option fails on files
        // that exist, and because files a case added would otherwise stay.
        fs::remove_all(site);
        fs::copy(pristine, site, fs::copy_options::recursive);
        c.spoil();
        const CliRun run = Check(publisher.Text, c.version);
        // A fault found in the site or the version exits with 1; the message is matched as a
        // substring, so the table can hold just its telling part.
        EXPECT_EQ(run.ExitCode, 1) << c.what;
        EXPECT_NE(run.Err.find(c.fault), std::string::npos) << c.what << ": " << run.Err;
    }
    // The site still carries the last case's fault, which gives 1 with a proper key. Getting 2
    // shows that an unreadable key argument is told apart from a bad site.
    EXPECT_EQ(Check("not a key").ExitCode, 2);
}

} // namespace
} // namespace kurvo::test
