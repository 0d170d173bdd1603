// The look both windows share: colours between Color and QColor, the theme, and push buttons
// that keep the system's colours inside a themed window.
#include "widgets/ui_helpers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace icogen::widgets {
namespace {

// Each colour must survive the trip to QColor and back, and each QColor channel must equal the one
// redOf, greenOf or blueOf reads from it.
TEST(UiHelpers, ColoursConvertBothWaysChannelByChannel) {
    // Black and white test the extremes; rgb(1, 2, 3) has three distinct channels, so a swap of
    // red and blue would fail.
    for (Color c : {rgb(0, 0, 0), rgb(255, 255, 255), rgb(1, 2, 3), themeBackColor}) {
        const QColor q = toQColor(c);
        EXPECT_EQ(q.red(), redOf(c));
        EXPECT_EQ(q.green(), greenOf(c));
        EXPECT_EQ(q.blue(), blueOf(c));
        EXPECT_EQ(fromQColor(q), c);
    }
}

TEST(UiHelpers, ThemedControlsFillWithTheThemeAndButtonsKeepTheSystemColours) {
    QWidget window;
    paintTheme(window);
    auto* label = new QLabel(QStringLiteral("x"), &window);
    paintTheme(*label);
    auto* button = new QPushButton(QStringLiteral("y"), &window);
    paintSystem(*button);

    EXPECT_TRUE(label->autoFillBackground());
    EXPECT_EQ(backColorOf(*label), themeBackColor);
    EXPECT_EQ(fromQColor(label->palette().color(QPalette::WindowText)), themeTextColor);

    // The button's palette is compared with the application palette for a push button, so the
    // window's theme must not leak into it.
    const QPalette system = QApplication::palette(button);
    for (auto role :
         {QPalette::Window, QPalette::WindowText, QPalette::Button, QPalette::ButtonText}) {
        EXPECT_EQ(button->palette().color(role), system.color(role)) << role;
    }
    EXPECT_NE(backColorOf(*button), themeBackColor) << "nothing inherited from the window";

    // Explicit colours replace the theme's background and text on an already themed label.
    setColors(*label, rgb(1, 2, 3), rgb(4, 5, 6));
    EXPECT_EQ(backColorOf(*label), rgb(1, 2, 3));
    EXPECT_EQ(fromQColor(label->palette().color(QPalette::WindowText)), rgb(4, 5, 6));
}

}  // namespace
}  // namespace icogen::widgets
