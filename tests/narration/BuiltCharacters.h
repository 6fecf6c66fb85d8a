#pragma once
// The four character files the build draws into the program folder, and folders to try them in.
#include "TempFolder.h"
#include "narration/CharacterFile.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace kurvo::test {

inline constexpr auto kCharacterNames = kAgentCharacterNames;

inline std::filesystem::path BuiltCharacter(const std::string& name) {
    const char* bin = std::getenv("KURVO_BIN_DIR");
    EXPECT_NE(bin, nullptr) << "KURVO_BIN_DIR names the program folder";
    return std::filesystem::path(bin ? bin : ".") / (name + ".acs");
}

// A program folder of its own with the four built character files in it.
inline void CopyCharacters(const TempFolder& folder) {
    for (const char* name : kCharacterNames)
        std::filesystem::copy_file(BuiltCharacter(name),
                                   folder.Path() / (std::string(name) + ".acs"));
}

} // namespace kurvo::test
