#pragma once
// Kurvo's own character file (".acs"): who the character is, how it sounds and what it looks
// like. Little-endian, in this order, with nothing after the last frame:
//
//   8 bytes  "KURVOCHR"
//   u8       format version, 1
//   u8 n     name length (1..64), then n bytes of name (UTF-8)
//   u8 n     espeak-ng voice length (1..64), then n bytes of voice name, e.g. "en+m3"
//   u8       pitch, 0..100 (50 is the voice's own)
//   u16      rate in words a minute, 80..450
//   u8 n     frame count (2..16); frame 0 is the character at rest, the others are cycled with
//            it while the character speaks
//   n times  u32 length (1..1 MiB), then that many bytes of a PNG picture
//
// The file is whatever stands in the program folder under the character's name, so every size
// it declares is checked before it is used, and a file over 4 MiB is not read at all.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kurvo {

// The characters Agent Config offers, each in the file name & ".acs" of the program folder that
// the build draws; their spelling is kept as it is, since the file names follow from it.
inline constexpr std::array<const char*, 4> kAgentCharacterNames = {"Genie", "merlin", "Peedy",
                                                                    "Robby"};

struct CharacterFile {
    std::string Name;
    std::string Voice;
    int Pitch = 50;
    int Rate = 175;
    std::vector<std::string> Frames; // PNG bytes
};

inline constexpr size_t kMaxCharacterFileBytes = 4u << 20;
inline constexpr size_t kMaxFrameBytes = 1u << 20;
inline constexpr size_t kMaxFrames = 16;

// nullopt when the bytes break any rule above.
std::optional<CharacterFile> ParseCharacterFile(std::string_view bytes);
// nullopt when the file is missing, not a regular file, too large or malformed.
std::optional<CharacterFile> ReadCharacterFile(const std::string& path);
// The file's bytes; the character must keep the rules (the writer checks nothing).
std::string WriteCharacterFile(const CharacterFile& character);

} // namespace kurvo
