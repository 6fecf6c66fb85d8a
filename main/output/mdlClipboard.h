#pragma once
// Edit > Copy: the field's picture onto the clipboard, as an image for every program that takes
// pictures and as SVG (image/svg+xml) for those that take vector drawings.
namespace kurvo {

class Surface;
class VectorPicture;

void CopyPicture(const Surface& field, const VectorPicture& vector);

} // namespace kurvo
