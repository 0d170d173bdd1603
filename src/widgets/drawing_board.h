// A drawing board: a widget the program draws on, with a border, a background colour and
// picture, an optional persistent image, a pen, a brush, a cursor and mouse events in client
// coordinates.
#pragma once

#include <QFrame>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <memory>

#include "board/board_raster.h"

namespace icogen::widgets {

// The raster and its drawing settings come from board/.
using board::BackgroundMode;
using board::BoardRaster;
using board::BrushStyle;
using board::PenStyle;
using board::SharedBytes;

// The raster's pixels as an RGB32 image, wrapped, not copied: valid only while the raster is
// unchanged (copy() it to keep what it shows).
QImage rasterImage(const BoardRaster& raster);

enum class BorderKind {
    None,         // the client area is the whole control
    SunkenEdge,   // a thin sunken edge, 1 pixel on each side
    RaisedFrame,  // a raised frame as dialog windows have, 3 pixels on each side
};

class DrawingBoard : public QFrame {
    Q_OBJECT
  public:
    // `outerSize` is the control's size; the client area is what the border leaves of it.
    DrawingBoard(QWidget* parent, BorderKind border, QSize outerSize, bool persistentImage);
    ~DrawingBoard() override;

    QSize clientSize() const;
    bool hasPersistentImage() const;

    void setBackgroundColor(Color color);
    Color backgroundColor() const;
    void setBackgroundMode(BackgroundMode mode);

    // The board shares the bytes; it never copies them. A board with a persistent image rebuilds
    // it at once. A board without one decodes only when it next repaints; bytes that do not
    // decode are then dropped, so backgroundPicture() reads back empty from then on. Either way
    // the board keeps, besides the bytes, only the picture decoded for its own size.
    void shareBackgroundPicture(SharedBytes bytes);
    // The same with a copy of the bytes, for small buffers such as icons.
    void setBackgroundPicture(const ByteBuffer& bytes);
    // The bytes held (empty for none); valid until the board's picture changes.
    const ByteBuffer& backgroundPicture() const;
    SharedBytes sharedBackgroundPicture() const;

    void setPen(PenStyle style, int width, Color color);
    void setBrush(BrushStyle style, Color color);
    Color brushColor() const;

    void clear();
    void drawRectangle(int left, int top, int right, int bottom);
    void drawPoint(int x, int y, Color color);
    void drawPicture(const picture::Picture& picture, int x, int y);
    void drawPictureStretched(const picture::Picture* picture, int left, int top, int width,
                              int height);
    ByteBuffer snapshot() const;

    // The persistent image (boards without one keep a raster too, holding what was last painted).
    const BoardRaster& raster() const;
    // Replaces the persistent image by one drawn off the board (a copy of raster(), changed), by
    // moving it in: drawing on a copy first lets a caller change the board only once everything
    // has worked. A raster of another size is ignored.
    void setRaster(BoardRaster&& raster);

  signals:
    void leftPressed(QPoint position);
    void mouseMoved(QPoint position);
    void leftReleased(QPoint position);
    void rightPressed(QPoint position);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace icogen::widgets
