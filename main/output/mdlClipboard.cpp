#include "output/mdlClipboard.h"

#include "output/PictureFiles.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <string>

namespace kurvo {

void CopyPicture(const Surface& field, const VectorPicture& vector) {
    const Picture picture = field.Image();
    // The picture's pixels are QImage's RGB32 layout; the copy owns them once picture is gone.
    const QImage image =
        QImage(reinterpret_cast<const uchar*>(picture.Pixels.data()), picture.Width, picture.Height,
               static_cast<qsizetype>(picture.Width) * 4, QImage::Format_RGB32)
            .copy();
    const std::string svg = EncodeSvg(vector);
    auto* data = new QMimeData;
    data->setImageData(image);
    data->setData(QStringLiteral("image/svg+xml"),
                  QByteArray(svg.data(), static_cast<qsizetype>(svg.size())));
    QGuiApplication::clipboard()->setMimeData(data); // the clipboard takes it over
}

} // namespace kurvo
