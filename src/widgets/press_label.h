// A label that reports left-button presses.
#pragma once

#include <QLabel>

namespace icogen::widgets {

class PressLabel : public QLabel {
    Q_OBJECT
  public:
    PressLabel(const QString& text, QWidget* parent);

  signals:
    void leftPressed();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace icogen::widgets
