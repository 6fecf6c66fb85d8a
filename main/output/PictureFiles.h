#pragma once
// The picture files Kurvo writes: BMP and PNG from the field's pixels, SVG and PDF from its
// vector recording at the field's size (a pixel being 1/96 inch). Every file is written beside
// the old one and renamed over it whole, so a failed write never destroys a picture.
#include "output/VectorPicture.h"
#include "plot/Surface.h"

#include <filesystem>
#include <optional>
#include <string>

namespace kurvo {

enum class PictureFormat { Bmp, Png, Svg, Pdf };

// The format a file name's extension names (.bmp, .png, .svg, .pdf in either case); none for
// any other name.
std::optional<PictureFormat> FormatOfName(const std::filesystem::path& path);
// Whether the format is drawn from the vector recording rather than the pixels.
inline bool IsVectorFormat(PictureFormat f) {
    return f == PictureFormat::Svg || f == PictureFormat::Pdf;
}

// The bytes of each file. The PNG holds exactly the picture's pixels (8-bit RGB).
std::string EncodePng(const Picture& picture);
std::string EncodeSvg(const VectorPicture& picture);
std::string EncodePdf(const VectorPicture& picture);

// Writes the field as the format names: from raster for BMP and PNG, from vector for SVG and PDF.
// Throws VbError with the system's reason on failure; the file at path is then as it was.
void WritePicture(const std::filesystem::path& path, PictureFormat format, const Picture& raster,
                  const VectorPicture& vector);

} // namespace kurvo
