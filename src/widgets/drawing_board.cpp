/*
 * Wraps a BoardRaster in a fixed-size widget: drawing calls go to the raster and repaint only the
 * area they touched, while paintEvent copies the exposed part of the raster into the client area
 * and draws the border rings around it. Coordinates passed in and mouse positions sent out are
 * client coordinates, offset from the widget's by the border width. A board without a persistent
 * image holds its background bytes and hands them to the raster only when it next paints; a board
 * with one hands them over at once.
 */
#include "widgets/drawing_board.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QtMath>
#include <algorithm>

namespace icogen::widgets {
namespace {

// Border width per side in pixels; the final return covers a value outside the enumeration.
int edgeWidth(BorderKind border) {
    switch (border) {
        case BorderKind::None:
            return 0;
        case BorderKind::SunkenEdge:
            return 1;
        case BorderKind::RaisedFrame:
            return 3;
    }
    return 0;
}

QSize clientOf(QSize outer, int edge) {
    // The border is taken from both sides and clamped at zero: a 100 x 50 control with a raised
    // frame leaves 94 x 44.
    return QSize(std::max(outer.width() - 2 * edge, 0), std::max(outer.height() - 2 * edge, 0));
}

}  // namespace

QImage rasterImage(const BoardRaster& raster) {
    if (!raster.pixels()) return QImage();
    // The stride is in pixels; times 4 it gives the bytes per line QImage needs. A raster without
    // pixels yields a null image.
    return QImage(reinterpret_cast<const uchar*>(raster.pixels()), raster.width(), raster.height(),
                  static_cast<qsizetype>(raster.stride()) * 4, QImage::Format_RGB32);
}

struct DrawingBoard::Impl {
    Impl(BorderKind b, QSize outer, bool persistent)
        : border(b),
          edge(edgeWidth(b)),
          persistent(persistent),
          raster(clientOf(outer, edge).width(), clientOf(outer, edge).height()) {}

    BorderKind border;
    int edge;
    bool persistent;
    BoardRaster raster;
    // A board without a persistent image keeps the bytes here and hands them to its raster (which
    // decodes them) only when it repaints.
    SharedBytes bytes;
    bool bytesPending = false;
};

DrawingBoard::DrawingBoard(QWidget* parent, BorderKind border, QSize outerSize,
                           bool persistentImage)
    : QFrame(parent), d_(std::make_unique<Impl>(border, outerSize, persistentImage)) {
    setFrameStyle(QFrame::NoFrame);
    setFixedSize(outerSize);
    // The margins equal the border, so the contents rectangle is the client area.
    setContentsMargins(d_->edge, d_->edge, d_->edge, d_->edge);
    // paintEvent covers the whole control itself, so Qt does not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);
    // Movements are reported whatever the buttons.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

DrawingBoard::~DrawingBoard() = default;

QSize DrawingBoard::clientSize() const {
    return QSize(d_->raster.width(), d_->raster.height());
}

bool DrawingBoard::hasPersistentImage() const {
    return d_->persistent;
}

void DrawingBoard::setBackgroundColor(Color color) {
    // An unchanged colour or mode causes no repaint.
    if (color == d_->raster.backgroundColor()) return;
    d_->raster.setBackgroundColor(color);
    update();
}

Color DrawingBoard::backgroundColor() const {
    return d_->raster.backgroundColor();
}

void DrawingBoard::setBackgroundMode(BackgroundMode mode) {
    if (mode == d_->raster.backgroundMode()) return;
    d_->raster.setBackgroundMode(mode);
    update();
}

void DrawingBoard::shareBackgroundPicture(SharedBytes bytes) {
    // A held but empty buffer is treated as no picture at all.
    if (bytes && bytes->empty()) bytes.reset();
    if (d_->persistent) {
        d_->raster.shareBackgroundPicture(std::move(bytes));
    } else {
        d_->bytes = std::move(bytes);
        d_->bytesPending = true;
    }
    update();
}

void DrawingBoard::setBackgroundPicture(const ByteBuffer& bytes) {
    shareBackgroundPicture(convert::shareCopy(bytes));
}

const ByteBuffer& DrawingBoard::backgroundPicture() const {
    return convert::bytesOf(d_->persistent ? d_->raster.sharedBackgroundPicture() : d_->bytes);
}

SharedBytes DrawingBoard::sharedBackgroundPicture() const {
    return d_->persistent ? d_->raster.sharedBackgroundPicture() : d_->bytes;
}

void DrawingBoard::setPen(PenStyle style, int width, Color color) {
    d_->raster.setPen(style, width, color);
}

void DrawingBoard::setBrush(BrushStyle style, Color color) {
    d_->raster.setBrush(style, color);
}

Color DrawingBoard::brushColor() const {
    return d_->raster.brushColor();
}

void DrawingBoard::clear() {
    d_->raster.clear();
    update();
}

void DrawingBoard::drawRectangle(int left, int top, int right, int bottom) {
    d_->raster.drawRectangle(left, top, right, bottom);
    // The dirty area is normalised whichever corners are given, then shifted by the border into
    // widget coordinates.
    const QRect dirty = QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                              QPoint(std::max(left, right), std::max(top, bottom)));
    update(dirty.translated(d_->edge, d_->edge));
}

void DrawingBoard::drawPoint(int x, int y, Color color) {
    d_->raster.drawPoint(x, y, color);
    update(QRect(x + d_->edge, y + d_->edge, 1, 1));
}

void DrawingBoard::drawPicture(const picture::Picture& picture, int x, int y) {
    d_->raster.drawPicture(picture, x, y);
    // Sizes are capped at 2^20 so the unsigned picture size fits in an int.
    const QSize size(static_cast<int>(std::min<std::uint32_t>(picture.width, 1u << 20)),
                     static_cast<int>(std::min<std::uint32_t>(picture.height, 1u << 20)));
    update(QRect(QPoint(x, y), size).translated(d_->edge, d_->edge));
}

void DrawingBoard::drawPictureStretched(const picture::Picture* picture, int left, int top,
                                        int width, int height) {
    if (!picture) return;
    d_->raster.drawPictureStretched(picture, left, top, width, height);
    update(QRect(left, top, width, height).translated(d_->edge, d_->edge));
}

ByteBuffer DrawingBoard::snapshot() const {
    return d_->raster.snapshot();
}

const BoardRaster& DrawingBoard::raster() const {
    return d_->raster;
}

void DrawingBoard::setRaster(BoardRaster&& raster) {
    // A raster of another size is ignored without notice.
    if (raster.width() != d_->raster.width() || raster.height() != d_->raster.height()) return;
    d_->raster = std::move(raster);
    update();
}

void DrawingBoard::paintEvent(QPaintEvent* event) {
    // The deferred decode happens here, once per new set of bytes.
    if (!d_->persistent && d_->bytesPending) {
        d_->bytesPending = false;
        // The same buffer is not decoded again.
        if (d_->bytes != d_->raster.sharedBackgroundPicture())
            d_->raster.shareBackgroundPicture(d_->bytes);
        // Bytes that do not decode are dropped: the board shows its background colour and holds
        // no picture from now on.
        if (!d_->raster.backgroundDecoded()) {
            d_->bytes.reset();
            d_->raster.shareBackgroundPicture(nullptr);
        }
    }

    QPainter painter(this);
    const int e = d_->edge;
    const QRect client(e, e, d_->raster.width(), d_->raster.height());
    // Only the exposed part inside the client area is drawn; the source rectangle is moved back by
    // the border into raster coordinates.
    const QRect area = event->rect() & client;
    // The image wraps the raster's pixels for this paint only: the raster may reallocate them
    // before the next one.
    if (!area.isEmpty())
        painter.drawImage(area.topLeft(), rasterImage(d_->raster), area.translated(-e, -e));

    // With no border there are no rings to draw.
    if (e == 0) return;
    const QPalette& pal = palette();
    const int w = width(), h = height();
    // One ring of the border: top and left in one colour, bottom and right in another.
    auto ring = [&](int i, const QColor& topLeft, const QColor& bottomRight) {
        // A ring that no longer fits inside the control is skipped.
        if (w - 2 * i <= 0 || h - 2 * i <= 0) return;
        painter.fillRect(QRect(i, i, w - 2 * i, 1), topLeft);
        painter.fillRect(QRect(i, i, 1, h - 2 * i), topLeft);
        painter.fillRect(QRect(i, h - 1 - i, w - 2 * i, 1), bottomRight);
        painter.fillRect(QRect(w - 1 - i, i, 1, h - 2 * i), bottomRight);
    };
    // A sunken edge is one ring; the other bordered kind, a raised frame, is three, matching its
    // 3-pixel width.
    if (d_->border == BorderKind::SunkenEdge) {
        ring(0, pal.color(QPalette::Dark), pal.color(QPalette::Light));
    } else {
        // A raised dialog frame: light outside, highlight inside, then the button face.
        ring(0, pal.color(QPalette::Midlight), pal.color(QPalette::Shadow));
        ring(1, pal.color(QPalette::Light), pal.color(QPalette::Dark));
        ring(2, pal.color(QPalette::Button), pal.color(QPalette::Button));
    }
}

void DrawingBoard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPointF p = event->position();
        // Positions are floored, then shifted into client coordinates: a press at (3.6, 10.2) on a
        // raised frame gives (0, 7). A press on the border gives negative values.
        emit leftPressed(QPoint(qFloor(p.x()) - d_->edge, qFloor(p.y()) - d_->edge));
    } else if (event->button() == Qt::RightButton) {
        const QPointF p = event->position();
        emit rightPressed(QPoint(qFloor(p.x()) - d_->edge, qFloor(p.y()) - d_->edge));
    }
    // Taken here, so the window under the board never sees it.
    event->accept();
}

void DrawingBoard::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    // Sent on every move, pressed button or not.
    emit mouseMoved(QPoint(qFloor(p.x()) - d_->edge, qFloor(p.y()) - d_->edge));
    event->accept();
}

void DrawingBoard::mouseReleaseEvent(QMouseEvent* event) {
    // Only the left button's release is reported; other releases are still accepted.
    if (event->button() == Qt::LeftButton) {
        const QPointF p = event->position();
        emit leftReleased(QPoint(qFloor(p.x()) - d_->edge, qFloor(p.y()) - d_->edge));
    }
    event->accept();
}

}  // namespace icogen::widgets
