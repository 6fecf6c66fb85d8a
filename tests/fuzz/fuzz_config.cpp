// LoadConfig on any bytes as Config.XML: it reads or fails with one of its three numbers, and
// what it leaves behind is written so that it reads back the same.
#include "FuzzCheck.h"
#include "core/VbError.h"
#include "settings/mdlXML.h"

#include <filesystem>
#include <fstream>

namespace {

// One folder for the process, removed when it ends; in memory where the system offers it, so
// that a slow disk does not pass for a slow reader.
struct Folder {
    Folder() {
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "kurvo-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) kurvo::fuzz::Fail("mkdtemp");
        Path = pattern + "/";
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    std::string Path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Folder folder;
    kurvo::PlotState state;
    state.AppFolder = folder.Path;
    state.SetDefaultBounds();
    kurvo::SetConfigPath(state);
    std::ofstream(state.ConfigPath, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    for (const char separator : {'.', ','}) {
        try {
            kurvo::LoadConfig(state, separator);
        } catch (const kurvo::VbError& e) {
            if (e.Number != 91 && e.Number != 13 && e.Number != 6)
                kurvo::fuzz::Fail("LoadConfig failed with " + std::to_string(e.Number));
        }
        // What was read, written and read again, comes back byte for byte.
        const std::string written = kurvo::ConfigText(state);
        std::ofstream(state.ConfigPath, std::ios::binary | std::ios::trunc) << written;
        kurvo::PlotState again;
        again.AppFolder = folder.Path;
        kurvo::SetConfigPath(again);
        try {
            kurvo::LoadConfig(again, separator);
        } catch (const kurvo::VbError& e) {
            kurvo::fuzz::Fail("what ConfigText wrote fails to read with " +
                              std::to_string(e.Number));
        }
        if (kurvo::ConfigText(again) != written)
            kurvo::fuzz::Fail("what ConfigText wrote reads back differently");
        std::ofstream(state.ConfigPath, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    return 0;
}
