// LoadConfig on any bytes as Config.XML: it reads or fails with one of its three numbers, and
// what it leaves behind is written so that it reads back the same.
#include "FuzzCheck.h"
#include "TempFolder.h"
#include "core/VbError.h"
#include "settings/mdlXML.h"

#include <filesystem>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One folder for the process, in memory where the system offers it.
    static const kurvo::test::TempFolder folder(kurvo::test::TempFolder::InMemory());
    const std::string path = kurvo::FindConfig(folder.AsAppFolder()).Write;
    kurvo::Field state;
    state.SetDefaultBounds();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    for (const char separator : {'.', ','}) {
        try {
            kurvo::LoadConfig(state, path, separator);
        } catch (const kurvo::VbError& e) {
            if (e.Number != 91 && e.Number != 13 && e.Number != 6)
                kurvo::fuzz::Fail("LoadConfig failed with " + std::to_string(e.Number));
        }
        // What was read, written and read again, comes back byte for byte.
        const std::string written = kurvo::ConfigText(state);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << written;
        kurvo::Field again;
        try {
            kurvo::LoadConfig(again, path, separator);
        } catch (const kurvo::VbError& e) {
            kurvo::fuzz::Fail("what ConfigText wrote fails to read with " +
                              std::to_string(e.Number));
        }
        if (kurvo::ConfigText(again) != written)
            kurvo::fuzz::Fail("what ConfigText wrote reads back differently");
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    return 0;
}
