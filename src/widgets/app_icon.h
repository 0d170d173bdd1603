// The application icon: one 28 x 32 image, 32 bits with alpha, kept as a complete icon file in
// the program's resources. Both windows show it as their window icon.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>

namespace icogen::widgets {

// The 3,774 bytes of the icon file, as kept in the resources.
QByteArray appIconFile();

// The icon's image (ARGB32, 28 x 32), read from appIconFile() by the picture decoder rather than
// an image plug-in; a null image if the bytes are not a 28 x 32 icon.
QImage appIconImage();

// The window icon of both windows.
QIcon appIcon();

}  // namespace icogen::widgets
