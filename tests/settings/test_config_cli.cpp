// kurvo-cli config IN OUT: start-up's read and the exit's write, run as a separate program.
#include "TempFolder.h"
#include "settings/mdlXML.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

namespace kurvo {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

// Runs the kurvo-cli program through the shell and compares the file it writes with ConfigText()
// of the settings expected. Each test puts an input file into its own temporary folder, or leaves
// it out, hands both paths to Config() and checks the exit code, the captured stderr and the
// output. The tests expect 0 for a full read and write, 1 where the read fails but the output is
// still written, and 2 for an unwritable output or wrong arguments. KURVO_BIN_DIR must name the
// program's folder.
struct CliResult {
    int exitCode;
    std::string err;
};

class ConfigCli : public ::testing::Test {
  protected:
    // The shell splits arguments at its spaces, so one string carries both paths and neither may
    // hold a space. Without the environment variable the test fails and the exit code is -1.
    CliResult Config(const std::string& arguments) {
        const char* bin = std::getenv("KURVO_BIN_DIR");
        if (!bin) {
            ADD_FAILURE() << "KURVO_BIN_DIR is not set";
            return {-1, {}};
        }
        const std::string errPath = (folder.Path() / "stderr.txt").string();
        const std::string command =
            std::string(bin) + "/kurvo-cli config " + arguments + " 2>'" + errPath + "'";
        const int status = std::system(command.c_str());
        // std::system gives a wait status, not the exit code, so it has to be unpacked; -1 stands
        // for a run that did not exit normally.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(errPath)};
    }
    std::string In() const { return (folder.Path() / "in.xml").string(); }
    std::string Out() const { return (folder.Path() / "out.xml").string(); }

    TempFolder folder;
};

TEST_F(ConfigCli, RewritesAnyFormOfTheFileInTheWritersForm) {
    std::string slots;
    for (int i = 0; i < kSlotCount; ++i)
        slots += "\n    <Formula><FormulaChecked>1</FormulaChecked><FormulaColor>" +
                 std::to_string(i) + "</FormulaColor><FormulaText>X+" + std::to_string(i) +
                 "</FormulaText></Formula>";
    // Unlike the writer's form, this has a declaration, another root name, indentation, and
    // children and bounds in reverse order.
    WriteFile(In(), "<?xml version=\"1.0\"?>\n<Settings>\n  <FieldConfig><MaxY>7</MaxY>"
                    "<MaxX>6</MaxX><MinY>-5</MinY><MinX>-4</MinX></FieldConfig>\n"
                    "  <FormulaConfig>" +
                        slots + "\n  </FormulaConfig>\n</Settings>\n");
    const CliResult run = Config(In() + " " + Out());
    EXPECT_EQ(run.exitCode, 0) << run.err;

    Field expected;
    for (int i = 0; i < kSlotCount; ++i) {
        expected.Slots[i].Text = "X+" + std::to_string(i);
        expected.Slots[i].Color = i;
        expected.Slots[i].Marked = true;
    }
    expected.MinX = -4, expected.MinY = -5, expected.MaxX = 6, expected.MaxY = 7;
    EXPECT_EQ(ReadFile(Out()), ConfigText(expected));
}

TEST_F(ConfigCli, FailedReadIsReportedAndTheRestKeepsTheDefaults) {
    Field stored;
    stored.Slots[0].Text = "Sin(X)";
    stored.MinX = -3;
    std::string text = ConfigText(stored);
    // Cuts from FieldConfig up to the closing root tag, so the file stays well-formed and the read
    // fails only after all slots.
    const size_t field = text.find("<FieldConfig>");
    text.erase(field, text.find("</Kurvo>") - field);
    WriteFile(In(), text);

    const CliResult run = Config(In() + " " + Out());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("error 91"), std::string::npos) << run.err;
    Field expected;
    // The stored MinX of -3 went with the cut, so the default bound is expected.
    expected.Slots[0].Text = "Sin(X)";
    EXPECT_EQ(ReadFile(Out()), ConfigText(expected));
}

// A character reference for a carriage return, as another writer may have put it: the text
// keeps it, and rewriting the rewritten file changes nothing.
TEST_F(ConfigCli, ACarriageReturnSurvivesEveryRewrite) {
    Field stored;
    stored.Slots[0].Text = "@";
    std::string text = ConfigText(stored);
    // Put in after ConfigText(), which would have escaped the ampersands of the references.
    text.replace(text.find('@'), 1, "X&#13;&#9;&#1;");
    WriteFile(In(), text);
    const std::string again = (folder.Path() / "again.xml").string();
    ASSERT_EQ(Config(In() + " " + Out()).exitCode, 0);
    ASSERT_EQ(Config(Out() + " " + again).exitCode, 0);
    EXPECT_EQ(ReadFile(again), ReadFile(Out()));

    Field read;
    LoadConfig(read, again, '.');
    EXPECT_EQ(read.Slots[0].Text, "X\r\t\x01");
}

TEST_F(ConfigCli, MissingInputWritesTheDefaults) {
    const CliResult run = Config(In() + " " + Out());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(ReadFile(Out()), ConfigText(Field{}));
}

TEST_F(ConfigCli, UnwritableOutputAndWrongArgumentsFail) {
    WriteFile(In(), ConfigText(Field{}));
    // The folder no/such does not exist, so the output cannot be created there.
    CliResult run = Config(In() + " " + (folder.Path() / "no/such/out.xml").string());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("no/such/out.xml"), std::string::npos) << run.err;
    run = Config(In());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("usage"), std::string::npos) << run.err;
}

} // namespace
} // namespace kurvo
