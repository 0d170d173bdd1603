/*
 * Emits leftPressed for a left-button press, then passes every press on to QLabel's own handling.
 */
#include "widgets/press_label.h"

#include <QMouseEvent>

namespace icogen::widgets {

PressLabel::PressLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void PressLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit leftPressed();
    QLabel::mousePressEvent(event);
}

}  // namespace icogen::widgets
