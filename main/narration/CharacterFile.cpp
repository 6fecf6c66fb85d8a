#include "narration/CharacterFile.h"

#include <filesystem>
#include <fstream>

namespace kurvo {
namespace {

constexpr std::string_view kMagic = "KURVOCHR";
constexpr uint8_t kVersion = 1;
constexpr size_t kMaxTextBytes = 64;

// Reads fields from the front of the bytes; every read fails once the bytes run out.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : rest_(bytes) {}

    std::optional<uint32_t> Unsigned(size_t width) {
        if (rest_.size() < width) return std::nullopt;
        uint32_t value = 0;
        for (size_t i = 0; i < width; ++i)
            value |= static_cast<uint32_t>(static_cast<unsigned char>(rest_[i])) << (8 * i);
        rest_.remove_prefix(width);
        return value;
    }
    std::optional<std::string_view> Bytes(size_t count) {
        if (rest_.size() < count) return std::nullopt;
        const std::string_view taken = rest_.substr(0, count);
        rest_.remove_prefix(count);
        return taken;
    }
    // A u8 length in 1..kMaxTextBytes, then the text.
    std::optional<std::string> Text() {
        const auto length = Unsigned(1);
        if (!length || *length == 0 || *length > kMaxTextBytes) return std::nullopt;
        const auto text = Bytes(*length);
        if (!text) return std::nullopt;
        return std::string(*text);
    }
    bool AtEnd() const { return rest_.empty(); }

  private:
    std::string_view rest_;
};

void PutUnsigned(std::string& out, uint32_t value, size_t width) {
    for (size_t i = 0; i < width; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PutText(std::string& out, const std::string& text) {
    PutUnsigned(out, static_cast<uint32_t>(text.size()), 1);
    out += text;
}

} // namespace

std::optional<CharacterFile> ParseCharacterFile(std::string_view bytes) {
    if (bytes.size() > kMaxCharacterFileBytes) return std::nullopt;
    Reader in(bytes);
    const auto magic = in.Bytes(kMagic.size());
    if (!magic || *magic != kMagic || in.Unsigned(1) != kVersion) return std::nullopt;

    CharacterFile character;
    auto name = in.Text();
    auto voice = in.Text();
    const auto pitch = in.Unsigned(1);
    const auto rate = in.Unsigned(2);
    const auto frames = in.Unsigned(1);
    if (!name || !voice || !pitch || *pitch > 100 || !rate || *rate < 80 || *rate > 450 ||
        !frames || *frames < 2 || *frames > kMaxFrames)
        return std::nullopt;
    character.Name = std::move(*name);
    character.Voice = std::move(*voice);
    character.Pitch = static_cast<int>(*pitch);
    character.Rate = static_cast<int>(*rate);
    for (uint32_t i = 0; i < *frames; ++i) {
        const auto length = in.Unsigned(4);
        if (!length || *length == 0 || *length > kMaxFrameBytes) return std::nullopt;
        const auto frame = in.Bytes(*length);
        if (!frame) return std::nullopt;
        character.Frames.emplace_back(*frame);
    }
    if (!in.AtEnd()) return std::nullopt;
    return character;
}

std::optional<CharacterFile> ReadCharacterFile(const std::string& path) {
    std::error_code error;
    // Anything but a plain file (a folder, a device, a pipe) is no character file.
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // Read at most one byte past the limit, so a file that grows after the check still costs
    // no more memory than the limit.
    std::string bytes(kMaxCharacterFileBytes + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) return std::nullopt;
    bytes.resize(static_cast<size_t>(in.gcount()));
    return ParseCharacterFile(bytes);
}

std::string WriteCharacterFile(const CharacterFile& character) {
    std::string out(kMagic);
    PutUnsigned(out, kVersion, 1);
    PutText(out, character.Name);
    PutText(out, character.Voice);
    PutUnsigned(out, static_cast<uint32_t>(character.Pitch), 1);
    PutUnsigned(out, static_cast<uint32_t>(character.Rate), 2);
    PutUnsigned(out, static_cast<uint32_t>(character.Frames.size()), 1);
    for (const std::string& frame : character.Frames) {
        PutUnsigned(out, static_cast<uint32_t>(frame.size()), 4);
        out += frame;
    }
    return out;
}

} // namespace kurvo
