// Updates that end before they are installed, with the real programs (see UpdateEndToEnd.h):
// a signal in the middle of a file or of its signature, a second file that never comes, names
// no update may replace, error pages, bodies past their bounds, a copy that cannot be synced to
// the disk, and an updater that cannot be written at the exit. Each leaves no copy, no temporary
// file and no manifest behind, starts no updater, and the next update then installs its own
// version's files only.
#include "UpdateEndToEnd.h"

#include <cstring>

namespace kurvo::test {
namespace {

struct Case {
    const char* name = "";
    bool signedBuild = false;
    // Version 1.0.1 as offered: its files in list order.
    std::vector<std::pair<std::string, std::string>> files{};
    // Scripts the server before the run (paths below the base URL).
    std::function<void(const UpdateServer&)> script{};
    // When set, the signal goes to the driver once this holds.
    std::function<bool(const fs::path& folder, const UpdateServer&)> signalWhen{};
    int signal = SIGTERM;
    // The one box after the login's and version's, or "" for none.
    std::string message{};
    // The body whose failure is timed: it fails within a second of its request.
    std::string timedPath{};
    // What stands in the program folder before the run and is still there after it; removed
    // before the next update.
    std::string obstacle{};
    // KURVO_FAULT_FAIL for the run's file operations in the program folder (fault_shim.c).
    std::string failing{};
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

std::string Bytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7919) >> 3);
    return bytes;
}

// A copy still arriving holds at least this many bytes.
bool ArrivingCopyHolds(const fs::path& folder, uintmax_t bytes) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        std::error_code sizeError;
        if (name.starts_with(".kurvo-download-") && fs::file_size(entry, sizeError) >= bytes &&
            !sizeError)
            return true;
    }
    return false;
}

bool Requested(const UpdateServer& server, const std::string& ending) {
    for (const std::string& line : server.RequestLines())
        if (line.ends_with(ending + " HTTP/1.0")) return true;
    return false;
}

const std::string kGivenUp = "Error!|16|The file 'extra.dat' did not arrive whole in 3 "
                             "attempts!\r\nPlease contact the developer at '" KURVO_CONTACT "'!";
const std::string kIncorrect =
    "Incorrect file list!|16|The list of files to be downloaded is "
    "incorrectly populated!\r\nPlease contact the developer at '" KURVO_CONTACT "'!";
const std::string kPast = "Error!|16|An error occured!\r\n12184 - The response is longer than ";

class CutShortUpdate : public UpdateEndToEnd, public ::testing::WithParamInterface<Case> {
  protected:
    std::string Secret() const { return (base.Path() / "publisher.key").string(); }
    // Publishes the version's files with kurvo-cli, as the publisher would.
    void Publish(const std::string& version,
                 const std::vector<std::pair<std::string, std::string>>& files) const {
        const fs::path release = base.Path() / ("release-" + version);
        fs::create_directory(release);
        std::vector<std::string> args{"publish", Secret(), version, release.string(),
                                      server.Answers().string()};
        for (const auto& [name, bytes] : files) {
            WriteFile(release / name, bytes);
            args.push_back(name);
        }
        const CliRun run = RunCli(args);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
    }
    void OfferAs(bool signedBuild, const std::string& version,
                 const std::vector<std::pair<std::string, std::string>>& files) const {
        if (signedBuild)
            Publish(version, files);
        else
            Offer(version, files);
    }
};

TEST_P(CutShortUpdate, LeavesNothingAndTheNextUpdateInstallsItsOwnFilesOnly) {
    const Case& c = GetParam();
    std::optional<std::string> key;
    if (c.signedBuild) key = CliKeygen(Secret());
    const std::string oldProgram = ReadFile(folder / "Kurvo.exe");
    OfferAs(c.signedBuild, "1.0.1", c.files);
    if (c.script) c.script(server);
    if (!c.obstacle.empty()) fs::create_directories(folder / c.obstacle / "inside");

    std::vector<std::string> faults;
    if (!c.failing.empty())
        faults = {"LD_PRELOAD=" KURVO_FAULT_SHIM, "KURVO_FAULT_FOLDER=" + folder.string() + "/",
                  "KURVO_FAULT_FAIL=" + c.failing,
                  // A sanitized build's runtime wants to come first; the shim does not interpose.
                  "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
    const pid_t driver = StartUpdate(key, faults);
    ASSERT_GT(driver, 0);
    std::optional<std::chrono::steady_clock::time_point> requested, failed;
    const bool ended = WaitUntil(
        [&] {
            const auto now = std::chrono::steady_clock::now();
            if (!c.timedPath.empty() && !requested && Requested(server, c.timedPath))
                requested = now;
            if (!c.message.empty() && !failed && Messages().size() > std::strlen(kAnswered))
                failed = now;
            if (c.signalWhen && c.signalWhen(folder, server)) {
                kill(driver, c.signal);
                return true;
            }
            return waitpid(driver, nullptr, WNOHANG) == driver;
        },
        40s);
    ASSERT_TRUE(ended) << Messages();
    if (c.signalWhen) {
        EXPECT_EQ(WaitForExit(driver, 20s), 3) << "ended by the exit sequence";
    }

    EXPECT_EQ(Messages(), std::string(kAnswered) + (c.message.empty() ? "" : c.message + "\n"));
    std::set<std::string> left{"Config.XML", "Kurvo.exe", "Readme.txt", "kurvo-cli"};
    if (!c.obstacle.empty()) left.insert(c.obstacle);
    EXPECT_EQ(FileNames(folder), left);
    EXPECT_TRUE(ReadFile(folder / "Kurvo.exe") == oldProgram);
    EXPECT_EQ(ReadFile(folder / "Readme.txt"), "the old readme");
    EXPECT_NE(ReadFile(folder / "Config.XML"), "<not the user's/>");
    if (!c.timedPath.empty()) {
        ASSERT_TRUE(requested && failed);
        EXPECT_LT(*failed - *requested, 1s);
        const auto [idle, peak] = Memory();
        RecordProperty("failed_after_ms",
                       static_cast<int>((*failed - *requested) / std::chrono::milliseconds(1)));
        RecordProperty("peak_above_idle_kB", static_cast<int>(peak - idle));
        EXPECT_GT(idle, 0);
        EXPECT_LT(peak, idle + 64 * 1024) << "kB";
    }

    fs::remove(base.Path() / "messages.txt");
    if (!c.obstacle.empty()) fs::remove_all(folder / c.obstacle);
    OfferAs(c.signedBuild, "1.0.2", {{"Kurvo.exe", ReadFile(standIn)}, {"Readme.txt", "1.0.2"}});
    ASSERT_EQ(Update(key), 0) << Messages();
    ExpectSwappedInAndCleanedUp("1.0.2");
}

const std::vector<std::pair<std::string, std::string>> kProgramAndReadme = {
    {"Kurvo.exe", Bytes(520000)}, {"Readme.txt", "the 1.0.1 readme"}};
const std::vector<std::pair<std::string, std::string>> kThreeFiles = {
    {"Kurvo.exe", Bytes(520000)}, {"Readme.txt", "the 1.0.1 readme"}, {"extra.dat", "extra"}};

INSTANTIATE_TEST_SUITE_P(
    Ends, CutShortUpdate,
    ::testing::Values(
        Case{.name = "SigtermWhileASignatureArrives",
             .signedBuild = true,
             .files = kProgramAndReadme,
             .script =
                 [](const UpdateServer& s) {
                     s.Hold("1.0.1/Kurvo.exe.sig");
                     s.Hold("1.0.1/Readme.txt.sig");
                 },
             .signalWhen = [](const fs::path&,
                              const UpdateServer& s) { return Requested(s, ".sig"); }},
        Case{.name = "SigtermInTheMiddleOfAFile",
             .files = kProgramAndReadme,
             .script = [](const UpdateServer& s) { s.PauseAfter("1.0.1/Kurvo.exe.bin", 22000); },
             .signalWhen = [](const fs::path& f,
                              const UpdateServer&) { return ArrivingCopyHolds(f, 22000); }},
        Case{.name = "SighupInTheMiddleOfAFile",
             .files = kProgramAndReadme,
             .script = [](const UpdateServer& s) { s.PauseAfter("1.0.1/Readme.txt.bin", 4); },
             .signalWhen = [](const fs::path& f,
                              const UpdateServer&) { return ArrivingCopyHolds(f, 4); },
             .signal = SIGHUP},
        Case{.name = "ARunFailingInItsSecondFile",
             .files = kThreeFiles,
             .script = [](const UpdateServer& s) { s.Remove("1.0.1/extra.dat.bin"); },
             .message = kGivenUp},
        Case{.name = "AnEntryNamedLikeACopy",
             .files = {{"Readme.txt", "the 1.0.1 readme"}, {"x_u", "x"}},
             .message = kIncorrect},
        Case{.name = "TheSettingsInTheList",
             .files = {{"Readme.txt", "the 1.0.1 readme"}, {"Config.XML", "<not the user's/>"}},
             .message = kIncorrect},
        Case{.name = "AnErrorPage",
             .files = kThreeFiles,
             .script = [](const UpdateServer& s) { s.Statuses("1.0.1/extra.dat.bin", {404}); },
             .message = kGivenUp},
        Case{.name = "ABodyPastItsContentLength",
             .files = kProgramAndReadme,
             .script = [](const UpdateServer& s) { s.Lengths("1.0.1/Kurvo.exe.bin", {"1000"}); },
             .message = kPast + "its Content-Length.",
             .timedPath = "/1.0.1/Kurvo.exe.bin"},
        Case{.name = "AnEndlessBody",
             .files = kProgramAndReadme,
             .script =
                 [](const UpdateServer& s) {
                     s.Lengths("1.0.1/Kurvo.exe.bin", {"none"});
                     s.Endless("1.0.1/Kurvo.exe.bin");
                 },
             .message = "Error!|16|The file 'Kurvo.exe' did not arrive whole in 3 "
                        "attempts!\r\nPlease contact the developer at '" KURVO_CONTACT "'!",
             .timedPath = "/1.0.1/Kurvo.exe.bin"},
        Case{.name = "AnUpdaterThatCannotBeWritten",
             .files = kProgramAndReadme,
             .message = "Error!|16|The update could not be installed!\r\n17 - File exists",
             .obstacle = "KurvoUpdater.exe"},
        Case{.name = "ACopyWhoseBytesCannotReachTheDisk",
             .files = kProgramAndReadme,
             .message = "Error!|16|The file 'Readme.txt' did not arrive whole in 3 "
                        "attempts!\r\nPlease contact the developer at '" KURVO_CONTACT "'!",
             .failing = "fsync:1+:/.kurvo-download-Readme.txt-"}),
    CaseName);

} // namespace
} // namespace kurvo::test
