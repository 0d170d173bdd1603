// Undo and redo of strokes in the editor: each puts back exactly what a stroke changed.
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "ui/editor_fixture.h"
#include "widgets/color_picker.h"

namespace icogen::ui::testing {
namespace {

// Rows are flattened top row first, left to right, so two boards of the same size compare element
// by element and the vector holds width × height colours.
std::vector<Color> pixels(const widgets::DrawingBoard& board) {
    const widgets::BoardRaster& r = board.raster();
    std::vector<Color> out;
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) out.push_back(r.pixel(x, y));
    return out;
}

// Everything a stroke may change, and the size shown.
struct View {
    // Filled by view() in argument order: 画板1 goes to grid, 画板2 to preview16 and 画板3 to preview32.
    std::vector<Color> grid, preview16, preview32;
    std::vector<Color> colours16, colours32;
    ByteBuffer icon16, icon32;
    std::int32_t shownSize = 0;
    // The defaulted equality compares every member, so one differing pixel, grid cell, icon byte
    // or shown size makes two views unequal.
    friend bool operator==(const View&, const View&) = default;
};

View view(const EditorWindow& e, const ProgramState& s) {
    return {pixels(*e.画板1),    pixels(*e.画板2), pixels(*e.画板3), s.colorGrid16.cells,
            s.colorGrid32.cells, s.workIcon16,     s.workIcon32,     s.editSize};
}

class EditorUndo : public EditorTest {
  protected:
    // A stroke from press to release through the given positions of the drawing area; none means
    // the transparent brush.
    static void stroke(EditorWindow& e, std::optional<Color> colour,
                       const std::vector<QPoint>& path) {
        // The colour path clicks 单选框2 before setting the picker's colour; the transparent path
        // only clicks 单选框1.
        if (colour) {
            QTest::mouseClick(e.单选框2, Qt::LeftButton);
            e.颜色选择器1->setColor(*colour);
        } else {
            QTest::mouseClick(e.单选框1, Qt::LeftButton);
        }
        // One press at the first point, one move for every point including the first, then one
        // release at the last point. Each move is built by hand so it carries the held left button
        // in both its button and buttons fields.
        QTest::mousePress(e.画板1, Qt::LeftButton, {}, onBoard(e.画板1, path.front()));
        for (QPoint p : path) {
            const QPointF local = onBoard(e.画板1, p);
            QMouseEvent event(QEvent::MouseMove, local, e.画板1->mapToGlobal(local), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(e.画板1, &event);
        }
        QTest::mouseRelease(e.画板1, Qt::LeftButton, {}, onBoard(e.画板1, path.back()));
    }
    // Ctrl+Z undoes; both Ctrl+Y and Ctrl+Shift+Z redo, so the tests use each form.
    static void undo(QWidget* to) { QTest::keyClick(to, Qt::Key_Z, Qt::ControlModifier); }
    static void redoY(QWidget* to) { QTest::keyClick(to, Qt::Key_Y, Qt::ControlModifier); }
    static void redoShiftZ(QWidget* to) {
        QTest::keyClick(to, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    }
};

const std::vector<QPoint> diagonal{{4, 4}, {60, 60}, {200, 120}};
const std::vector<QPoint> across{{2, 100}, {250, 100}};

TEST_F(EditorUndo, EachStrokeIsOneStepBackAndForthOnBothSizes) {
    convert(IconFormat::Dual);
    auto editor = openEditor(IconFormat::Dual);
    EditorWindow& e = *editor;
    const View start = view(e, state);

    stroke(e, rgb(10, 200, 30), diagonal);
    const View afterFirst = view(e, state);
    // Without this check, a stroke that changed nothing would let every later equality pass
    // without testing anything.
    ASSERT_NE(afterFirst.colours16, start.colours16);
    e.pressSizeLabel(IconSize::Size32);
    // Taken after the size switch, so the first undo is expected to leave 32x32 shown.
    const View switched = view(e, state);
    stroke(e, std::nullopt, across);
    const View afterSecond = view(e, state);
    ASSERT_NE(afterSecond.icon32, switched.icon32);

    undo(&e);
    EXPECT_TRUE(view(e, state) == switched) << "the 32x32 stroke taken back";
    undo(e.按钮1);  // whichever control has the focus
    // The second undo must also restore shownSize, so undo brings back the size its stroke was
    // drawn on.
    EXPECT_TRUE(view(e, state) == start) << "the 16x16 stroke taken back, 16x16 shown again";
    undo(&e);
    EXPECT_TRUE(view(e, state) == start) << "nothing more to take back";

    redoY(&e);
    EXPECT_TRUE(view(e, state) == afterFirst);
    redoShiftZ(&e);
    EXPECT_TRUE(view(e, state) == afterSecond) << "32x32 shown for its stroke";
    redoY(&e);
    // With the redo steps used up, another Ctrl+Y leaves the view at afterSecond.
    EXPECT_TRUE(view(e, state) == afterSecond) << "nothing more to make again";
}

TEST_F(EditorUndo, UndoingATransparentStrokeClearsTheMaskBitsItSet) {
    convert(IconFormat::Size32);
    auto editor = openEditor(IconFormat::Size32);
    const ByteBuffer fresh = state.workIcon32;
    stroke(*editor, std::nullopt, across);
    // The last 128 bytes are the mask rows; the stroke set some bits there.
    ASSERT_NE(ByteBuffer(state.workIcon32.end() - 128, state.workIcon32.end()),
              ByteBuffer(fresh.end() - 128, fresh.end()));
    // The undo must restore the whole buffer, mask bits included. The 128 bytes are 32 mask rows
    // of 4 bytes, one bit per pixel.
    undo(editor.get());
    EXPECT_EQ(state.workIcon32, fresh);
}

TEST_F(EditorUndo, ANewStrokeAfterAnUndoDropsTheStepsUndone) {
    convert(IconFormat::Size16);
    auto editor = openEditor(IconFormat::Size16);
    EditorWindow& e = *editor;
    const View start = view(e, state);
    stroke(e, rgb(255, 0, 0), diagonal);
    const View afterFirst = view(e, state);
    stroke(e, rgb(0, 0, 255), across);
    undo(&e);
    stroke(e, std::nullopt, {{100, 10}, {100, 240}});
    const View afterNew = view(e, state);
    // The blue stroke was undone and then replaced by the transparent one, so there is nothing
    // left to redo.
    redoY(&e);
    EXPECT_TRUE(view(e, state) == afterNew) << "the undone stroke is gone";
    undo(&e);
    EXPECT_TRUE(view(e, state) == afterFirst);
    undo(&e);
    EXPECT_TRUE(view(e, state) == start);
}

// 确定 takes the working icons as the undos and redos left them.
TEST_F(EditorUndo, AcceptingTakesTheIconsAsUndoLeftThem) {
    for (IconFormat f : {IconFormat::Size16, IconFormat::Size32, IconFormat::Dual}) {
        SCOPED_TRACE(static_cast<int>(f));
        // State is rebuilt for each format so strokes and conversions from the previous iteration
        // do not leak into the next.
        state = ProgramState{};
        initProgramState(state);
        convert(f);
        auto editor = openEditor(f);
        EditorWindow& e = *editor;
        stroke(e, rgb(1, 2, 3), diagonal);
        // Taken after the first stroke, these are what remains once the second stroke is undone.
        const ByteBuffer icon16 = state.workIcon16, icon32 = state.workIcon32;
        // In Dual the second stroke lands on the 32x32 image, so the undo acts on the other size.
        if (f == IconFormat::Dual) e.pressSizeLabel(IconSize::Size32);
        stroke(e, std::nullopt, across);
        undo(&e);
        e.按钮1->click();
        // Size16 expects icon16 and Size32 expects icon32. Dual expects the template filled with
        // the converted rows, with its image blocks then replaced by both working icons.
        ByteBuffer expected = icon16;
        if (f == IconFormat::Size32) expected = icon32;
        if (f == IconFormat::Dual) {
            expected = icon::fillTemplateDual(state.pixels16, state.pixels32);
            icon::putImageBlocks(expected, icon16, icon32);
        }
        EXPECT_EQ(state.outputIcon, expected);
    }
}

}  // namespace
}  // namespace icogen::ui::testing
