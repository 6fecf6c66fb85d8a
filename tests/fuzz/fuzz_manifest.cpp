// The update manifest's reader on any text: a text it takes is exactly the text the writer
// makes of what it read, with every name one an update may replace, once. And the other way
// round: the input's first line as the version, its second as a name and the rest as the
// signature's bytes make a manifest that reads back the same whenever the version and the
// name are fit for one.
#include "FuzzCheck.h"
#include "platform/UpdateManifest.h"

#include <set>

namespace {

using kurvo::fuzz::Fail;

void CheckRead(std::string_view text) {
    const auto manifest = kurvo::ParseManifest(text);
    if (!manifest) return;
    if (kurvo::ManifestText(*manifest) != text) Fail("a manifest read that does not write back");
    std::set<std::string> names;
    for (const kurvo::ManifestEntry& entry : manifest->Entries) {
        if (!kurvo::IsUpdatableName(entry.Name)) Fail("a name an update may not replace");
        if (!names.insert(entry.Name).second) Fail("a name twice");
    }
}

bool IsVersion(std::string_view version) {
    if (version.empty()) return false;
    for (const char c : version)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

void CheckWritten(std::string_view input) {
    const auto parts = kurvo::fuzz::Split(input, '\n');
    if (parts.size() < 3) return;
    const std::string_view signature = input.substr(parts[0].size() + parts[1].size() + 2);
    kurvo::UpdateManifest manifest{std::string(parts[0]), {}};
    kurvo::ManifestEntry entry{std::string(parts[1]), input.size(), {}, std::string(signature)};
    for (size_t i = 0; i < entry.Hash.size() && i < input.size(); ++i)
        entry.Hash[i] = static_cast<uint8_t>(input[i]);
    manifest.Entries.push_back(entry);
    const std::string text = kurvo::ManifestText(manifest);
    const auto read = kurvo::ParseManifest(text);
    const bool fit = IsVersion(parts[0]) && kurvo::IsUpdatableName(parts[1]);
    if (read.has_value() != fit)
        Fail(fit ? "a manifest written that does not read" : "a manifest read with a bad field");
    if (read &&
        (read->Version != manifest.Version || read->Entries.size() != 1 ||
         read->Entries[0].Name != entry.Name || read->Entries[0].Size != entry.Size ||
         read->Entries[0].Hash != entry.Hash || read->Entries[0].Signature != entry.Signature))
        Fail("a manifest that reads back otherwise");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = kurvo::fuzz::Bytes(data, size);
    CheckRead(input);
    CheckWritten(input);
    return 0;
}
