#pragma once
// A character ready to be shown: its file's voice and its pictures, decoded and checked.
#include "narration/SpeechEngine.h"

#include <QImage>
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace kurvo {

struct Character {
    QString Name;
    kurvo::Voice Voice;
    std::vector<QImage> Frames; // all of one size; frame 0 at rest
};

// Pictures larger than this are not decoded: a character stands small beside the window.
inline constexpr int kMaxCharacterPixels = 256;

// A picture as a character file holds it: PNG, which LoadCharacter decodes again.
std::string EncodeFrame(const QImage& image);

// nullopt when the file is missing, malformed, or a picture is not a PNG of at most
// kMaxCharacterPixels a side, or the pictures differ in size.
std::optional<Character> LoadCharacter(const std::string& path);

} // namespace kurvo
