// The colour picker of the editor.
#include "widgets/color_picker.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <set>

namespace icogen::widgets {
namespace {

// A fresh picker holds white; setting that same value adds nothing to the spy, while a real change
// adds exactly one signal carrying the stored colour with its top byte cleared.
TEST(ColorPicker, StartsWhiteAndReportsChanges) {
    ColorPicker picker;
    EXPECT_EQ(picker.color(), 0x00FFFFFFu);
    QSignalSpy changed(&picker, &ColorPicker::colorChanged);
    picker.setColor(0x00FFFFFF);
    EXPECT_EQ(changed.count(), 0);
    picker.setColor(0xFF0000FF);  // no transparency: the top byte is dropped
    EXPECT_EQ(picker.color(), 0x000000FFu);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<Color>(), 0x000000FFu);
}

// The palette must hold 16 to 48 entries with no repeats (the set is as large as the list),
// include black and white, and keep every top byte zero like any picker colour.
TEST(ColorPicker, PaletteOffersDistinctColoursWithBlackAndWhite) {
    const auto& colors = ColorPicker::paletteColors();
    EXPECT_GE(colors.size(), 16u);
    EXPECT_LE(colors.size(), 48u);
    const std::set<Color> distinct(colors.begin(), colors.end());
    EXPECT_EQ(distinct.size(), colors.size());
    EXPECT_TRUE(distinct.count(0x00000000u));
    EXPECT_TRUE(distinct.count(0x00FFFFFFu));
    for (Color c : colors) EXPECT_EQ(c & 0xFF000000u, 0u);
}

// Shows the picker and clicks its centre (45, 12 of a 90 by 24 widget), so each test starts with
// the drop-down already open.
class OpenPickerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        picker.resize(90, 24);
        picker.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
        QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(45, 12));
        ASSERT_NE(picker.dropDown(), nullptr);
        ASSERT_TRUE(picker.dropDown()->isVisible());
    }
    // The last action of the drop-down is taken as the other-colour entry; null when the drop-down
    // has no actions.
    QAction* otherColour() const {
        const auto actions = picker.dropDown()->actions();
        return actions.isEmpty() ? nullptr : actions.last();
    }
    ColorPicker picker;
};

TEST_F(OpenPickerTest, ClickingASwatchTakesItsColour) {
    const auto& colors = ColorPicker::paletteColors();
    // Index 9 lies within the 16-entry minimum checked above, so swatch9 should exist.
    const std::size_t pick = 9;
    auto* swatch = picker.dropDown()->findChild<QToolButton*>(QStringLiteral("swatch%1").arg(pick));
    ASSERT_NE(swatch, nullptr);
    swatch->click();
    EXPECT_EQ(picker.color(), colors[pick]);
    // Choosing a swatch also closes the drop-down.
    EXPECT_FALSE(picker.dropDown()->isVisible());
}

TEST_F(OpenPickerTest, OtherColourAsksTheColourDialog) {
    QAction* other = otherColour();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->text(), QStringLiteral("其他颜色..."));
    Color offered = 0;
    picker.setOtherColorChooser([&](QWidget*, Color current) -> std::optional<Color> {
        offered = current;
        return 0x00123456;
    });
    other->trigger();
    // Posted events are flushed so any work queued by the trigger has run before the checks.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(offered, 0x00FFFFFFu);  // the dialog starts on the current colour
    EXPECT_EQ(picker.color(), 0x00123456u);

    // An empty optional acts as a cancelled dialog: the colour must stay as it was.
    picker.setOtherColorChooser([](QWidget*, Color) { return std::optional<Color>(); });
    picker.chooseOtherColor();  // cancelled
    EXPECT_EQ(picker.color(), 0x00123456u);
}

}  // namespace
}  // namespace icogen::widgets
