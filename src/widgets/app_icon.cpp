/*
 * Reads the application icon file from the Qt resources once, decodes it with the program's own
 * picture decoder and turns the result into a QImage and a QIcon. appIconFile caches the bytes;
 * appIconImage decodes them again on each call; appIcon wraps that image. A failed read yields
 * empty bytes, which give a null image and an empty icon.
 */
#include "widgets/app_icon.h"

#include <QFile>
#include <cstdint>
#include <cstring>
#include <span>

#include "picture/picture.h"

// Resources of a static library are registered by hand, outside any namespace.
static void registerAppIconResource() {
    Q_INIT_RESOURCE(app_icon);
}

namespace icogen::widgets {
namespace {

constexpr int iconWidth = 28;
constexpr int iconHeight = 32;

}  // namespace

QByteArray appIconFile() {
    // The static is initialised once, so the resource is registered and the file read only on the
    // first call.
    static const QByteArray bytes = [] {
        registerAppIconResource();
        QFile file(QStringLiteral(":/icogen/app_icon.ico"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return bytes;
}

QImage appIconImage() {
    const QByteArray f = appIconFile();
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(f.constData()),
                                 static_cast<std::size_t>(f.size()));
    const picture::DecodeResult decoded = picture::decodePicture(bytes);
    if (!decoded || decoded.picture->kind != picture::Kind::Ico) return {};
    const picture::Picture& p = *decoded.picture;
    // The size check guards the copy below, which reads exactly 28 x 32 pixels.
    if (p.pixelWidth != iconWidth || p.pixelHeight != iconHeight) return {};

    // The decoder's rows are top-down 0xAARRGGBB with straight alpha: ARGB32's own layout.
    QImage image(iconWidth, iconHeight, QImage::Format_ARGB32);
    // Row y starts at pixel 28 * y: row 2 copies pixels 56 to 83, which is 112 bytes.
    for (int y = 0; y < iconHeight; ++y)
        std::memcpy(image.scanLine(y), p.pixels.data() + std::size_t{iconWidth} * y,
                    std::size_t{iconWidth} * 4);
    return image;
}

QIcon appIcon() {
    const QImage image = appIconImage();
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

}  // namespace icogen::widgets
