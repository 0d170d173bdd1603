// The off-screen image of a drawing board's client area: a raster with the board's drawing
// rules (pen, brush, rectangles, points), its background colour and picture in one of three
// modes, and its 24-bit BMP snapshot. A plain class without Qt: the windows' boards keep one as
// their persistent image.
#pragma once

#include <optional>

#include "convert/colors.h"
#include "convert/raster.h"
#include "convert/shared_bytes.h"
#include "icon/icon_file.h"
#include "picture/picture.h"

namespace icogen::board {

using convert::RasterPixel;
using convert::Rect;
using convert::SharedBytes;

enum class PenStyle { Solid, Dotted };
enum class BrushStyle { Solid, Hollow };
enum class BackgroundMode { TopLeft, Tiled, CentredShrink };

// What a conversion draws on (convert::Raster), with the board's settings and background.
class BoardRaster : public convert::Raster {
  public:
    // A width or height below 1 makes an empty raster (0 x 0).
    BoardRaster(int width, int height, Color background = themeBackColor);

    // A different colour rebuilds the image from the new background (dropping what was drawn);
    // the colour it already has changes nothing.
    void setBackgroundColor(Color color);
    Color backgroundColor() const;

    // The picture-file bytes shown over the background colour. Setting any background picture,
    // none included, rebuilds the image from the background. Bytes that do not decode show only
    // the background colour (the bytes are kept; see DrawingBoard for boards that drop them).
    // Only the picture decoded for this board's size is kept besides the bytes, never the
    // full-size pixels. A picture whose decoding runs out of memory counts as not decoded.
    void shareBackgroundPicture(SharedBytes bytes);
    // The same with a copy of the bytes, for small buffers such as icons.
    void setBackgroundPicture(const ByteBuffer& bytes);
    const ByteBuffer& backgroundPicture() const;
    const SharedBytes& sharedBackgroundPicture() const;
    void setBackgroundMode(BackgroundMode mode);
    BackgroundMode backgroundMode() const;
    // Whether the current background bytes decoded (true when there are none).
    bool backgroundDecoded() const;

    void setPen(PenStyle style, int width, Color color);
    void setBrush(BrushStyle style, Color color);
    Color brushColor() const;  // exactly the value last set

    // Repaints the whole image with the background colour and the background picture.
    void clear();
    // Right and bottom exclusive; filled with the brush, outlined with the pen (a dotted pen
    // leaves its gaps as they were).
    void drawRectangle(int left, int top, int right, int bottom);
    // Only the low three bytes of `color` are used.
    void drawPoint(int x, int y, Color color);

    // A complete 24-bit bottom-up BMP file of the whole image: 14-byte file header, 40-byte
    // BITMAPINFOHEADER, no palette, rows padded to 4 bytes.
    ByteBuffer snapshot() const;

  private:
    void decode();
    void rebuild();

    Color background_;
    SharedBytes pictureBytes_;
    BackgroundMode mode_ = BackgroundMode::CentredShrink;
    bool decoded_ = true;
    std::optional<picture::Picture> picture_;  // the background picture, decoded for the board
    PenStyle penStyle_ = PenStyle::Solid;
    int penWidth_ = 1;
    Color penColor_ = 0;
    BrushStyle brushStyle_ = BrushStyle::Solid;
    Color brushColor_ = 0x00FFFFFF;
};

}  // namespace icogen::board
