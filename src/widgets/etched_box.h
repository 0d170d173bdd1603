// A shape box: an etched rectangle (white outline from (1, 1) to the right and bottom edges,
// then a black outline from (0, 0) to one pixel short of them) on its background colour. It is a
// container: children lie inside it. At a height of 2 it draws an etched line.
#pragma once

#include <QFrame>

namespace icogen::widgets {

class EtchedBox : public QFrame {
    Q_OBJECT
  public:
    EtchedBox(QWidget* parent, QSize size, const QColor& background);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace icogen::widgets
