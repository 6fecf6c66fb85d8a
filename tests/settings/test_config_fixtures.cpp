// Config.XML files the previous version wrote, read and written back as one run of the program
// does from start-up to exit: the bytes must not change, nor what a hand-edited file becomes.
#include "TempFolder.h"
#include "settings/mdlXML.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kurvo {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

TEST(ConfigFixtures, AreWrittenBackAsThePreviousVersionWroteThem) {
    const std::filesystem::path fixtures = KURVO_CONFIG_FIXTURES;
    const struct {
        const char* read;
        const char* written;
    } cases[] = {
        {"defaults.xml", "defaults.xml"},
        {"all-slots.xml", "all-slots.xml"},
        {"wide-bounds.xml", "wide-bounds.xml"},
        {"view-options.xml", "view-options.xml"},
        {"axis-numbers.xml", "axis-numbers.xml"},
        {"hand-made-odd-forms.xml", "hand-made-odd-forms.written.xml"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const ConfigLocation files = FindConfig(folder.AsAppFolder());
        WriteFile(files.Read, ReadFile(fixtures / c.read));
        Field field;
        LoadConfig(field, files.Read, '.');
        SaveConfig(field, files.Write, folder.AsAppFolder());
        const std::string expected = ReadFile(fixtures / c.written);
        ASSERT_FALSE(expected.empty()) << c.written;
        EXPECT_EQ(ReadFile(files.Write), expected) << c.read;
    }
}

} // namespace
} // namespace kurvo
