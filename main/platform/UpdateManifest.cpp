#include "platform/UpdateManifest.h"

#include "core/DurableFile.h"
#include "core/Text.h"
#include "platform/PlainFileName.h"
#include "platform/ProgramFolder.h"

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace kurvo {
namespace {

constexpr std::string_view kFirstLine = "Kurvo update manifest 1";
constexpr std::string_view kUnsigned = "-";
// Far above any real list; a larger file is not a manifest.
constexpr size_t kMaxManifestBytes = 4 << 20;

constexpr char kHexDigits[] = "0123456789abcdef";

std::string Hex(const Sha256& hash) {
    std::string text;
    for (const uint8_t byte : hash) {
        text += kHexDigits[byte >> 4];
        text += kHexDigits[byte & 0x0F];
    }
    return text;
}

int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Lower-case hex only, so that each hash has one text.
std::optional<Sha256> ParseHex(std::string_view text) {
    Sha256 hash{};
    if (text.size() != 2 * hash.size()) return std::nullopt;
    for (size_t i = 0; i < hash.size(); ++i) {
        const int high = HexValue(text[2 * i]), low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        hash[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return hash;
}

std::optional<uint64_t> ParseSize(std::string_view text) {
    // Digits only, without a leading zero, so that each size has one text.
    if (text.empty() || !std::all_of(text.begin(), text.end(), IsDigit) ||
        (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    uint64_t size = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return size;
}

std::string EncodeBase64(std::string_view bytes) {
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(),
                      reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1); // the terminating NUL
    return text;
}

// Only the text the encoder writes: libsodium's decoder alone would take every byte from 0x80
// up for "/", and more than one text for the same bytes.
std::optional<std::string> DecodeBase64(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0 || !std::all_of(text.begin(), text.end(), [](char c) {
            return IsLetter(c) || IsDigit(c) || c == '+' || c == '/' || c == '=';
        }))
        return std::nullopt;
    std::string bytes(text.size() / 4 * 3, '\0');
    size_t size = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                          text.size(), nullptr, &size, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    bytes.resize(size);
    if (EncodeBase64(bytes) != text) return std::nullopt;
    return bytes;
}

// The next field of a line up to a blank; the line keeps what follows the blank.
std::optional<std::string_view> Field(std::string_view& line) {
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    const std::string_view field = line.substr(0, blank);
    line.remove_prefix(blank + 1);
    return field;
}

std::optional<ManifestEntry> ParseEntry(std::string_view line) {
    const auto size = Field(line);
    const auto hash = Field(line);
    const auto signature = Field(line);
    if (!size || !hash || !signature) return std::nullopt;
    ManifestEntry entry;
    const auto sizeValue = ParseSize(*size);
    const auto hashValue = ParseHex(*hash);
    if (!sizeValue || !hashValue || !IsUpdatableName(line)) return std::nullopt;
    entry.Size = *sizeValue;
    entry.Hash = *hashValue;
    if (*signature != kUnsigned) {
        auto decoded = DecodeBase64(*signature);
        if (!decoded) return std::nullopt;
        entry.Signature = std::move(*decoded);
    }
    entry.Name = std::string(line); // the rest of the line: a name may hold blanks
    return entry;
}

bool IsVersionText(std::string_view version) {
    return !version.empty() && std::none_of(version.begin(), version.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

} // namespace

bool IsUpdatableName(std::string_view name) {
    return IsPlainFileName(name) && !EqualIgnoringCase(name, "Config.XML") &&
           name != kUpdaterFileName && !name.ends_with(kStagedSuffix) &&
           !name.starts_with(".kurvo-") && !name.starts_with("..kurvo-");
}

std::string ManifestText(const UpdateManifest& manifest) {
    std::string text = std::string(kFirstLine) + "\nversion " + manifest.Version + "\n";
    for (const ManifestEntry& entry : manifest.Entries) {
        const std::string signature =
            entry.Signature.empty() ? std::string(kUnsigned) : EncodeBase64(entry.Signature);
        text += "file " + std::to_string(entry.Size) + " " + Hex(entry.Hash) + " " + signature +
                " " + entry.Name + "\n";
    }
    return text + "end\n";
}

std::optional<UpdateManifest> ParseManifest(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) return std::nullopt; // a last line without its end
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    if (lines.size() < 3 || lines.front() != kFirstLine || lines.back() != "end")
        return std::nullopt;
    UpdateManifest manifest;
    std::string_view version = lines[1];
    if (!version.starts_with("version ")) return std::nullopt;
    version.remove_prefix(8);
    if (!IsVersionText(version)) return std::nullopt;
    manifest.Version = std::string(version);
    std::set<std::string> names;
    for (size_t i = 2; i + 1 < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (!line.starts_with("file ")) return std::nullopt;
        line.remove_prefix(5);
        auto entry = ParseEntry(line);
        if (!entry || !names.insert(entry->Name).second) return std::nullopt;
        manifest.Entries.push_back(std::move(*entry));
    }
    return manifest;
}

int WriteManifest(const std::string& folder, const UpdateManifest& manifest) {
    return ReplaceFileDurably(folder + kManifestFileName, ManifestText(manifest));
}

std::optional<UpdateManifest> ReadManifest(const std::string& folder) {
    int error = 0;
    return ReadManifest(folder, error);
}

std::optional<UpdateManifest> ReadManifest(const std::string& folder, int& error) {
    error = 0;
    const std::string path = folder + kManifestFileName;
    // Not blocking, so that a FIFO at the path cannot hold the reader.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT) error = errno;
        return std::nullopt;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0)
        error = errno;
    else if (!S_ISREG(info.st_mode))
        error = EINVAL; // a FIFO, a device or a folder: no manifest, and not ours to delete
    if (error != 0) {
        close(fd);
        return std::nullopt;
    }
    std::string text;
    char buffer[16384];
    ssize_t n = 0;
    while (text.size() <= kMaxManifestBytes && (n = read(fd, buffer, sizeof buffer)) != 0) {
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    if (n != 0) return std::nullopt; // unreadable, or too large to be a manifest
    return ParseManifest(text);
}

std::optional<FileDigest> DigestFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    FileDigest digest;
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    bool good = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    std::vector<unsigned char> buffer(size_t{1} << 16);
    while (good) {
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            good = n == 0;
            break;
        }
        crypto_hash_sha256_update(&state, buffer.data(), static_cast<unsigned long long>(n));
        digest.Size += static_cast<uint64_t>(n);
    }
    close(fd);
    if (!good) return std::nullopt;
    crypto_hash_sha256_final(&state, digest.Hash.data());
    return digest;
}

} // namespace kurvo
