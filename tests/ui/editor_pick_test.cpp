// Right-clicking a grid cell picks its colour for the brush.
#include <QApplication>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTest>

#include "ui/editor_fixture.h"
#include "widgets/color_picker.h"

namespace icogen::ui::testing {
namespace {

class EditorPick : public EditorTest {
  protected:
    static void rightClick(EditorWindow& e, QPoint client) {
        QTest::mouseClick(e.画板1, Qt::RightButton, {}, onBoard(e.画板1, client));
    }
    static void leftClick(EditorWindow& e, QPoint client) {
        QTest::mouseClick(e.画板1, Qt::LeftButton, {}, onBoard(e.画板1, client));
    }
};

struct PickCase {
    int side;
    QPoint cell;  // column, row from the top
};

// The colour the converted pixel rows (see patternRows) give the cell.
Color convertedColour(int side, QPoint cell) {
    const int seed = side == 16 ? 40 : 90;
    const int p = side - 1 - cell.y();  // rows are stored bottom-up
    const int c = cell.x();
    return rgb(seed + p + c, 5 * p + 2, 3 * c + 1);
}

TEST_F(EditorPick, AColouredCellGivesItsColourAndThePalette) {
    for (const PickCase pc : {PickCase{16, {0, 0}}, PickCase{16, {9, 14}}, PickCase{32, {0, 0}},
                              PickCase{32, {5, 20}}, PickCase{32, {31, 31}}}) {
        SCOPED_TRACE(pc.side);
        SCOPED_TRACE(pc.cell.x() * 100 + pc.cell.y());
        const IconFormat f = pc.side == 16 ? IconFormat::Size16 : IconFormat::Size32;
        convert(f);
        auto editor = openEditor(f);
        EditorWindow& e = *editor;
        const ByteBuffer icon = pc.side == 16 ? state.workIcon16 : state.workIcon32;
        const int pitch = 256 / pc.side;
        ASSERT_TRUE(e.单选框1->isChecked());
        ASSERT_FALSE(e.颜色选择器1->isVisibleTo(&e));

        rightClick(e, {pc.cell.x() * pitch + pitch / 2, pc.cell.y() * pitch + 1});
        EXPECT_EQ(e.颜色选择器1->color(), convertedColour(pc.side, pc.cell));
        EXPECT_TRUE(e.单选框2->isChecked());
        EXPECT_TRUE(e.颜色选择器1->isVisibleTo(&e)) << "the picker shows as when 调色板 is clicked";
        EXPECT_EQ(pc.side == 16 ? state.workIcon16 : state.workIcon32, icon)
            << "a right click paints nothing";

        // The picked colour paints with the left button, in another cell.
        const QPoint other{(pc.cell.x() + 1) % pc.side, pc.cell.y()};
        leftClick(e, {other.x() * pitch + 1, other.y() * pitch + 1});
        const ColorGrid& grid = pc.side == 16 ? state.colorGrid16 : state.colorGrid32;
        EXPECT_EQ(grid.at(pc.side - 1 - other.y(), other.x()), convertedColour(pc.side, pc.cell));
    }
}

TEST_F(EditorPick, ACellWithItsMaskBitSetGivesTheTransparentBrush) {
    convert(IconFormat::Dual);
    auto editor = openEditor(IconFormat::Dual);
    EditorWindow& e = *editor;
    e.pressSizeLabel(IconSize::Size32);
    leftClick(e, {40, 40});  // transparent brush: cell (5, 5) gets its mask bit
    // Painted over with a colour, the mask bit stays set: still transparent in the icon.
    QTest::mouseClick(e.单选框2, Qt::LeftButton);
    e.颜色选择器1->setColor(rgb(1, 2, 3));
    leftClick(e, {41, 41});
    e.颜色选择器1->setColor(rgb(9, 9, 9));

    rightClick(e, {200, 200});  // an untouched cell: its colour
    EXPECT_TRUE(e.单选框2->isChecked());
    EXPECT_EQ(e.颜色选择器1->color(), convertedColour(32, {25, 25}));

    rightClick(e, {43, 45});
    EXPECT_TRUE(e.单选框1->isChecked());
    EXPECT_EQ(e.颜色选择器1->color(), convertedColour(32, {25, 25})) << "the colour stays";

    // The 16x16 cell at the same place has no mask bit.
    e.pressSizeLabel(IconSize::Size16);
    rightClick(e, {40, 40});
    EXPECT_TRUE(e.单选框2->isChecked());
    EXPECT_EQ(e.颜色选择器1->color(), convertedColour(16, {2, 2}));
}

}  // namespace
}  // namespace icogen::ui::testing
