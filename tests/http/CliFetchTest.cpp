// kurvo-cli fetch, run as a program against the Python HTTP server.
#include "Fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kurvo::test {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The event lines with the DataArrival lines summed up: how the pieces fell is the network's.
std::string FoldedEvents(const std::string& err) {
    std::string folded;
    long total = -1;
    size_t start = 0;
    for (size_t end; (end = err.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = err.substr(start, end - start);
        if (line.rfind("DataArrival ", 0) == 0) {
            total = (total < 0 ? 0 : total) + std::stol(line.substr(12));
            continue;
        }
        if (total >= 0) folded += "DataArrival " + std::to_string(total) + " in all\n";
        total = -1;
        folded += line + "\n";
    }
    return folded + err.substr(start);
}

struct CliRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class CliFetch : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_files = new fs::path(fs::temp_directory_path() /
                               ("kurvo-cli-fetch-files-" + std::to_string(getpid())));
        fs::create_directories(*s_files);
        std::ofstream(*s_files / "bytes.bin", std::ios::binary) << Bytes();
        s_server =
            new PortPrintingProcess({"python3", KURVO_HTTP_FIXTURE, s_files->string()}, 5000);
    }
    static void TearDownTestSuite() {
        delete s_server;
        fs::remove_all(*s_files);
        delete s_files;
    }

    // Every byte value, line ends of every kind among them, many times over.
    static std::string Bytes() {
        std::string bytes;
        for (int round = 0; round < 1000; ++round)
            for (int i = 0; i < 256; ++i)
                bytes += static_cast<char>(i ^ round);
        return bytes + "\r\n\n\r";
    }

    void SetUp() override {
        folder = fs::temp_directory_path() / ("kurvo-cli-fetch-" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    static std::string Url(const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(s_server->Port()) + path;
    }

    // Runs kurvo-cli fetch with the arguments, its output in files (stdout in `out` when
    // given); bounded by --timeout, which leaves room for the 256 MiB body under ThreadSanitizer
    // (about 11 s there).
    CliRun Fetch(std::vector<std::string> args, fs::path out = {}) const {
        const char* bin = std::getenv("KURVO_BIN_DIR");
        std::vector<std::string> argv = {std::string(bin ? bin : ".") + "/kurvo-cli", "fetch"};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.insert(argv.end(), {"--timeout", "60"});
        std::vector<char*> raw;
        for (auto& a : argv)
            raw.push_back(a.data());
        raw.push_back(nullptr);
        if (out.empty()) out = folder / "stdout";
        const fs::path err = folder / "stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        CliRun run;
        pid_t pid = -1;
        if (posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        if (out.parent_path() == folder) run.out = ReadFile(out);
        run.err = ReadFile(err);
        return run;
    }

    static PortPrintingProcess* s_server;
    static fs::path* s_files;
    fs::path folder;
};

PortPrintingProcess* CliFetch::s_server = nullptr;
fs::path* CliFetch::s_files = nullptr;

TEST_F(CliFetch, EventsOnStderrBodyOnStdoutOrInAFile) {
    const CliRun toStdout = Fetch({Url("/hello")});
    EXPECT_EQ(toStdout.exitCode, 0);
    EXPECT_EQ(toStdout.out, "Hello from the fixture.\n");
    EXPECT_EQ(FoldedEvents(toStdout.err), "Starting 24\nDataArrival 24 in all\nCompleted\n");

    const fs::path target = folder / "hello.txt";
    const CliRun toFile = Fetch({Url("/hello"), "--to", target.string()});
    EXPECT_EQ(toFile.exitCode, 0);
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(ReadFile(target), "Hello from the fixture.\n");
    EXPECT_EQ(FoldedEvents(toFile.err), "Starting 24\nDataArrival 24 in all\nCompleted\n");

    const CliRun failed = Fetch({Url("/loop")});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err, "Error 12156 Too many redirections.\n");

    EXPECT_EQ(Fetch({}).exitCode, 2);
}

TEST_F(CliFetch, BinaryBodyByteForByte) {
    const std::string size = std::to_string(Bytes().size());
    const CliRun toStdout = Fetch({Url("/files/bytes.bin")});
    EXPECT_EQ(toStdout.exitCode, 0);
    EXPECT_TRUE(toStdout.out == Bytes());
    EXPECT_EQ(FoldedEvents(toStdout.err),
              "Starting " + size + "\nDataArrival " + size + " in all\nCompleted\n");

    const fs::path target = folder / "bytes.bin";
    EXPECT_EQ(Fetch({Url("/files/bytes.bin"), "--to", target.string()}).exitCode, 0);
    EXPECT_TRUE(ReadFile(target) == Bytes());
}

TEST_F(CliFetch, ABodyShortOfItsContentLengthOrPastItsBoundIsAnError) {
    struct Case {
        const char* path;
        std::string lastLine;
    };
    const Case cases[] = {
        {"/short", "Error 12030 The response is shorter than its Content-Length.\n"},
        {"/long", "Error 12184 The response is longer than its Content-Length.\n"},
        {"/endless", "Error 12184 The response is longer than 256 MiB.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const CliRun run = Fetch({Url(c.path), "--to", (folder / "body").string()});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_LE(fs::file_size(folder / "body"), uintmax_t{256} << 20);
        EXPECT_TRUE(run.err.ends_with(c.lastLine)) << run.err;
        EXPECT_EQ(run.err.find("Completed"), std::string::npos) << run.err;
    }
}

TEST_F(CliFetch, ABodyThatCannotBeWrittenIsAFailure) {
    const CliRun full = Fetch({Url("/files/bytes.bin")}, "/dev/full");
    EXPECT_EQ(full.exitCode, 2);
    EXPECT_NE(full.err.find("kurvo-cli: cannot write the body to stdout\n"), std::string::npos)
        << full.err;
}

} // namespace
} // namespace kurvo::test
