#include "widgets/etched_box.h"

#include <QPainter>

namespace icogen::widgets {

EtchedBox::EtchedBox(QWidget* parent, QSize size, const QColor& background) : QFrame(parent) {
    setFixedSize(size);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, background);
    setPalette(palette);
    setAutoFillBackground(true);
}

void EtchedBox::paintEvent(QPaintEvent*) {
    // Two one-pixel outlines, drawn pixel-exact: white from (1, 1) to the right and bottom
    // edges, then black from (0, 0) to one pixel short of them. The inside is not filled.
    QPainter painter(this);
    const int w = width();
    const int h = height();
    auto outline = [&](int left, int top, int right, int bottom, const QColor& color) {
        // Right and bottom exclusive, like a board's rectangle.
        if (right <= left || bottom <= top) return;
        painter.fillRect(left, top, right - left, 1, color);
        painter.fillRect(left, bottom - 1, right - left, 1, color);
        painter.fillRect(left, top, 1, bottom - top, color);
        painter.fillRect(right - 1, top, 1, bottom - top, color);
    };
    outline(1, 1, w, h, Qt::white);
    outline(0, 0, w - 1, h - 1, Qt::black);
}

}  // namespace icogen::widgets
