#include "TempFolder.h"
#include "narration/CharacterFile.h"

#include <functional>
#include <gtest/gtest.h>

namespace kurvo {
namespace {

CharacterFile Small() {
    return {"Genie", "en+m3", 35, 160, {"rest", "talking"}};
}

TEST(CharacterFile, WhatIsWrittenReadsBackTheSame) {
    const auto read = ParseCharacterFile(WriteCharacterFile(Small()));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Name, "Genie");
    EXPECT_EQ(read->Voice, "en+m3");
    EXPECT_EQ(read->Pitch, 35);
    EXPECT_EQ(read->Rate, 160);
    EXPECT_EQ(read->Frames, (std::vector<std::string>{"rest", "talking"}));
}

TEST(CharacterFile, EveryTruncationIsRejected) {
    const std::string bytes = WriteCharacterFile(Small());
    for (size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(ParseCharacterFile(std::string_view(bytes).substr(0, length))) << length;
}

// Offsets in the bytes of Small(): magic 0..7, version 8, name length 9, name 10..14, voice
// length 15, voice 16..20, pitch 21, rate 22..23, frame count 24, first frame length 25..28.
TEST(CharacterFile, FieldsOutsideTheirRangeAreRejected) {
    struct Case {
        const char* what;
        std::function<void(std::string&)> spoil;
    };
    const Case cases[] = {
        {"other magic", [](std::string& b) { b[0] = 'X'; }},
        {"version 2", [](std::string& b) { b[8] = 2; }},
        {"empty name", [](std::string& b) { b[9] = 0; }},
        {"name of 200 bytes", [](std::string& b) { b[9] = char(200); }},
        {"pitch 101", [](std::string& b) { b[21] = 101; }},
        {"rate 79", [](std::string& b) { b[22] = 79, b[23] = 0; }},
        {"rate 451", [](std::string& b) { b[22] = char(451 & 0xFF), b[23] = 1; }},
        {"one frame", [](std::string& b) { b[24] = 1; }},
        {"17 frames", [](std::string& b) { b[24] = 17; }},
        {"empty frame", [](std::string& b) { b.replace(25, 4, std::string(4, '\0')); }},
        {"frame of 4 GiB", [](std::string& b) { b.replace(25, 4, std::string(4, char(0xFF))); }},
        {"frame just over 1 MiB",
         [](std::string& b) { b.replace(25, 4, std::string("\1\0\20\0", 4)); }},
        {"a byte after the last frame", [](std::string& b) { b += '\0'; }},
    };
    const std::string good = WriteCharacterFile(Small());
    ASSERT_TRUE(ParseCharacterFile(good));
    for (const Case& c : cases) {
        std::string bytes = good;
        c.spoil(bytes);
        EXPECT_FALSE(ParseCharacterFile(bytes)) << c.what;
    }
}

TEST(CharacterFile, ReadingTakesOnlyAPlainFileOfAtMostFourMiB) {
    test::TempFolder temp;
    const auto path = [&](const char* name) { return (temp.Path() / name).string(); };
    test::WriteFile(path("good.acs"), WriteCharacterFile(Small()));
    EXPECT_TRUE(ReadCharacterFile(path("good.acs")));

    // Well formed either way: three frames of 1 MiB are within the limit, five are not.
    CharacterFile large = Small();
    large.Frames.assign(3, std::string(kMaxFrameBytes, 'x'));
    test::WriteFile(path("large.acs"), WriteCharacterFile(large));
    EXPECT_TRUE(ReadCharacterFile(path("large.acs")));
    large.Frames.assign(5, std::string(kMaxFrameBytes, 'x'));
    test::WriteFile(path("large.acs"), WriteCharacterFile(large));
    EXPECT_FALSE(ReadCharacterFile(path("large.acs")));

    std::filesystem::create_directory(path("folder.acs"));
    for (const std::string& p : {path("missing.acs"), path("folder.acs"), std::string("/dev/zero")})
        EXPECT_FALSE(ReadCharacterFile(p)) << p;
}

} // namespace
} // namespace kurvo
