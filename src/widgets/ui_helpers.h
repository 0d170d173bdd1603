// What both windows and their widgets share: colours between icogen's Color and Qt's QColor,
// the themed and the system look of a control, and the title of the warning boxes.
#pragma once

#include <QColor>
#include <QString>

#include "convert/colors.h"
#include "icon/icon_file.h"

class QWidget;

namespace icogen::widgets {

QColor toQColor(Color c);
Color fromQColor(const QColor& c);

// The background and text colours of a control, through its palette; the control fills its
// background with them.
void setColors(QWidget& widget, Color back, Color text);

// The theme: themeBackColor behind themeTextColor (windows, group boxes, labels, radio buttons).
void paintTheme(QWidget& widget);

// Push buttons keep the system's colours: every role from the application palette, so nothing
// is inherited from the themed window around them.
void paintSystem(QWidget& widget);

// The background colour a control's palette gives it.
Color backColorOf(const QWidget& widget);

// The title of every warning box of both windows.
QString warningTitle();

}  // namespace icogen::widgets
