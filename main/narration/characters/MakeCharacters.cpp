// Writes the four character files into the folder given on the command line, at build time:
// each has its name, its espeak-ng voice and three pictures drawn by CharacterDrawings.
#include "CharacterDrawings.h"
#include "narration/Character.h"
#include "narration/CharacterFile.h"

#include <QGuiApplication>
#include <QImage>
#include <array>
#include <fstream>
#include <iostream>
#include <string_view>

namespace {

struct Design {
    const char* name; // also the file's name
    const char* voice;
    int pitch;
    int rate;
    QImage (*draw)(int mouth);
};

constexpr std::array<Design, 4> kDesigns = {{
    {"Genie", "en+m3", 35, 160, kurvo::DrawGenie},
    {"merlin", "en-gb-scotland+grandpa", 25, 140, kurvo::DrawMerlin},
    {"Peedy", "en-us+Tweaky", 85, 195, kurvo::DrawPeedy},
    {"Robby", "en+robosoft", 50, 165, kurvo::DrawRobby},
}};

// One design for each character Agent Config offers, in its order.
static_assert([] {
    for (size_t i = 0; i < kDesigns.size(); ++i)
        if (std::string_view(kDesigns[i].name) != kurvo::kAgentCharacterNames[i]) return false;
    return kDesigns.size() == kurvo::kAgentCharacterNames.size();
}());

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: kurvo-make-characters FOLDER\n";
        return 2;
    }
    const std::string folder = argv[1];
    QGuiApplication app(argc, argv);
    for (const Design& design : kDesigns) {
        kurvo::CharacterFile file{design.name, design.voice, design.pitch, design.rate, {}};
        for (int mouth : {0, 1, 2})
            file.Frames.push_back(kurvo::EncodeFrame(design.draw(mouth)));
        const std::string path = folder + "/" + design.name + ".acs";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << kurvo::WriteCharacterFile(file);
        if (!out.flush()) {
            std::cerr << "cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
