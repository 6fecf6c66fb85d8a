// Windows bitmap files: 24-bit, bottom-up, rows padded to four bytes, as every image tool reads.
#include "core/DurableFile.h"
#include "core/VbError.h"
#include "plot/Surface.h"

#include <cstring>
#include <fstream>
#include <string>

namespace kurvo {
namespace {

void Put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
uint32_t Get16(const std::string& in, size_t at) {
    return static_cast<uint8_t>(in[at]) | static_cast<uint8_t>(in[at + 1]) << 8;
}
uint32_t Get32(const std::string& in, size_t at) {
    return Get16(in, at) | Get16(in, at + 2) << 16;
}

std::string Encode(const Picture& picture) {
    const uint32_t rowBytes = (static_cast<uint32_t>(picture.Width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(picture.Height);
    std::string out;
    out.reserve(54 + imageBytes);
    out += "BM";
    Put32(out, 54 + imageBytes);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(picture.Width));
    Put32(out, static_cast<uint32_t>(picture.Height));
    Put16(out, 1);  // planes
    Put16(out, 24); // bits per pixel
    Put32(out, 0);  // no compression
    Put32(out, imageBytes);
    Put32(out, 3780); // 96 dots per inch, in dots per metre
    Put32(out, 3780);
    Put32(out, 0);
    Put32(out, 0);
    // Whole rows at a time into the finished size; the padding stays zero.
    const size_t header = out.size();
    out.resize(header + imageBytes, '\0');
    for (int y = picture.Height - 1; y >= 0; --y) {
        char* row = out.data() + header + static_cast<size_t>(picture.Height - 1 - y) * rowBytes;
        const uint32_t* pixels = picture.Pixels.data() + static_cast<size_t>(y) * picture.Width;
        for (int x = 0; x < picture.Width; ++x, row += 3) {
            const uint32_t p = pixels[x];
            row[0] = static_cast<char>(p & 0xFF);
            row[1] = static_cast<char>((p >> 8) & 0xFF);
            row[2] = static_cast<char>((p >> 16) & 0xFF);
        }
    }
    return out;
}

[[noreturn]] void Fail(const std::filesystem::path& path, int error) {
    throw VbError(kErrPathFileAccess, "SavePicture", path.string() + ": " + std::strerror(error));
}

} // namespace

void SavePicture(const Picture& picture, const std::filesystem::path& path) {
    // Written beside the target and renamed over it, so a failed write never destroys a picture.
    if (const int error = ReplaceFileDurably(path.string(), Encode(picture)); error != 0)
        Fail(path, error);
}

Picture LoadBitmap(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto bad = [&] {
        return VbError(kErrInvalidPicture, "LoadBitmap", "Invalid picture: " + path.string());
    };
    if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') throw bad();
    const uint32_t offset = Get32(data, 10);
    const auto width = static_cast<int32_t>(Get32(data, 18));
    const auto rawHeight = static_cast<int32_t>(Get32(data, 22));
    const uint32_t bits = Get16(data, 28);
    if (width <= 0 || rawHeight == 0 || (bits != 24 && bits != 32) || Get32(data, 30) != 0)
        throw bad();
    const int height = rawHeight < 0 ? -rawHeight : rawHeight;
    const size_t bytesPerPixel = bits / 8;
    const size_t rowBytes = (width * bytesPerPixel + 3) & ~size_t{3};
    if (offset + rowBytes * height > data.size()) throw bad();
    Picture picture{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    for (int row = 0; row < height; ++row) {
        const int y = rawHeight < 0 ? row : height - 1 - row;
        const size_t at = offset + rowBytes * row;
        for (int x = 0; x < width; ++x) {
            const size_t p = at + x * bytesPerPixel;
            picture.Pixels[static_cast<size_t>(y) * width + x] =
                0xFF000000u | Get16(data, p) |
                static_cast<uint32_t>(static_cast<uint8_t>(data[p + 2])) << 16;
        }
    }
    return picture;
}

} // namespace kurvo
