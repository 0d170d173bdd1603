/*
 * Converts between icogen's Color and QColor through their red, green and blue parts. It also sets
 * a widget's palette either to two given colours or to a full copy of the application palette.
 * paintTheme builds on setColors, and backColorOf reads back the Window colour that setColors
 * writes.
 */
#include "widgets/ui_helpers.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace icogen::widgets {

QColor toQColor(Color c) {
    // The QColor comes out opaque; fromQColor likewise carries only red, green and blue.
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

Color fromQColor(const QColor& c) {
    return rgb(c.red(), c.green(), c.blue());
}

void setColors(QWidget& widget, Color back, Color text) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, toQColor(back));
    palette.setColor(QPalette::WindowText, toQColor(text));
    widget.setPalette(palette);
    // Without auto-fill the Window colour would not be painted, and the text would sit on whatever
    // the parent draws.
    widget.setAutoFillBackground(true);
}

void paintTheme(QWidget& widget) {
    setColors(widget, themeBackColor, themeTextColor);
}

void paintSystem(QWidget& widget) {
    const QPalette system = QApplication::palette(&widget);
    QPalette palette;
    // Each brush is set explicitly in each colour group, so the widget's palette resolves nothing
    // from its parent.
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        const auto group = static_cast<QPalette::ColorGroup>(g);
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto role = static_cast<QPalette::ColorRole>(r);
            if (role != QPalette::NoRole) palette.setBrush(group, role, system.brush(group, role));
        }
    }
    widget.setPalette(palette);
}

Color backColorOf(const QWidget& widget) {
    return fromQColor(widget.palette().color(QPalette::Window));
}

QString warningTitle() {
    return QStringLiteral("警告");
}

}  // namespace icogen::widgets
