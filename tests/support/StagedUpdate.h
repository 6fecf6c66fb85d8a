#pragma once
// A pending update as the download leaves it in a program folder: each file staged as its
// name + "_u" with its bytes and mode, and the manifest naming them all. Links
// kurvo_update_manifest.
#include "TempFolder.h"
#include "platform/UpdateManifest.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace kurvo::test {

struct StagedFile {
    std::string Name;
    std::string Bytes;
    unsigned Mode = 0644; // as a download leaves it: readable, not executable
};

inline void StageUpdate(const std::filesystem::path& folder, const std::vector<StagedFile>& files,
                        const std::string& version = "1.0.1") {
    UpdateManifest manifest{version, {}};
    for (const StagedFile& file : files) {
        const auto copy = folder / (file.Name + kStagedSuffix);
        WriteFile(copy, file.Bytes);
        std::filesystem::permissions(copy, std::filesystem::perms(file.Mode));
        const auto digest = DigestFile(copy.string());
        if (!digest) throw std::runtime_error("cannot read " + copy.string());
        manifest.Entries.push_back({file.Name, digest->Size, digest->Hash, ""});
    }
    if (WriteManifest(folder.string() + "/", manifest) != 0)
        throw std::runtime_error("cannot write the manifest");
}

// The stand-in Kurvo.exe's bytes, as a new version's program file.
inline std::string StandInBytes(const std::string& mark = "") {
    return ReadFile(std::string(KURVO_TEST_SUPPORT_DIR) + "/kurvo-standin.sh") + mark;
}

} // namespace kurvo::test
