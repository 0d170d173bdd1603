// The editor opened from a real main window: 编辑 refused without a converted icon, then a
// picture converted through 选择图片, edited, accepted, abandoned and opened again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "editor_fixture.h"
#include "ui/main/main_window.h"
#include "widgets/color_picker.h"

namespace icogen::ui::testing {
namespace {

// In these tests every modal dialog the desktop runs is the editor opened by 编辑, so the script's
// dialog can be cast straight back to it.
EditorWindow& editorOf(QDialog& dialog) {
    return static_cast<EditorWindow&>(dialog);
}

// A press and release at the same point of the grid board, so one cell is painted; onBoard adds
// the board's border, so client (0, 0) is the first pixel of the drawing area and not the frame.
void paintAt(EditorWindow& e, QPoint client) {
    QTest::mousePress(e.画板1, Qt::LeftButton, {}, onBoard(e.画板1, client));
    QTest::mouseRelease(e.画板1, Qt::LeftButton, {}, onBoard(e.画板1, client));
}

// Runs the editor through a real main window over a freshly initialised state; the picture it
// converts is a BMP saved in a temporary directory that lives as long as the test.
class EditorFlow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        initProgramState(state);
        window = std::make_unique<MainWindow>(state, desktop, [] {});
        // A 32x32 picture in which every pixel has its own colour.
        QImage picture(32, 32, QImage::Format_RGB32);
        // Pixel (x, y) gets red 8x, green 8y and blue 255 - 4x, so (31, 31) is (248, 248, 131);
        // red and green never repeat for x and y in 0..31, which makes every pixel distinct.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) picture.setPixel(x, y, qRgb(8 * x, 8 * y, 255 - 4 * x));
        picturePath = dir.filePath(QStringLiteral("picture.bmp"));
        ASSERT_TRUE(picture.save(picturePath, "BMP"));
    }
    // Every answer a test queued must have been taken by a dialog, so a question that was never
    // asked fails the test.
    void TearDown() override { EXPECT_TRUE(desktop.allAnswersUsed()); }

    // Checks the format first, since the conversion reads the checked radio; the file dialog is
    // answered in advance because 选择图片 opens it synchronously.
    void convert(QRadioButton* format) {
        format->setChecked(true);
        desktop.confirmFileDialog(picturePath);
        window->选择图片->click();
        ASSERT_FALSE(state.outputIcon.empty());
    }
    // The script is queued before the click because clicking 编辑 runs the editor modally, and the
    // script runs inside that run.
    void edit(test::ScriptedDesktop::ModalScript script) {
        desktop.queueModal(std::move(script));
        window->编辑->click();
    }
    // The refusal is the last message recorded: a warning with only an OK button.
    void expectRefused() {
        ASSERT_FALSE(desktop.messages().empty());
        const auto m = desktop.messages().back();
        EXPECT_EQ(m.text, QStringLiteral("还未进行转换！"));
        EXPECT_EQ(m.title, QStringLiteral("警告"));
        EXPECT_EQ(m.icon, desktop::MessageIcon::Warning);
        EXPECT_EQ(m.buttons, desktop::MessageButtons::Ok);
    }

    QTemporaryDir dir;
    QString picturePath;
    ProgramState state;
    test::ScriptedDesktop desktop;
    std::unique_ptr<MainWindow> window;
};

// The refusal comes before anything opening the editor would set: no modal run, empty grids and
// work icon, edit size still 0.
TEST_F(EditorFlow, EditIsRefusedBeforeAnyConversion) {
    window->编辑->click();
    expectRefused();
    EXPECT_TRUE(desktop.modalRuns().empty());
    EXPECT_TRUE(state.colorGrid16.empty());
    EXPECT_TRUE(state.colorGrid32.empty());
    EXPECT_TRUE(state.workIcon32.empty());
    EXPECT_EQ(state.editSize, 0);
}

// Only 32x32 rows exist, so checking 16x16 (单选框1) or both (单选框3) names a size without rows;
// clearRecords makes the last message the one from this pass.
TEST_F(EditorFlow, EditIsRefusedWhenTheCheckedFormatNamesASizeNeverConverted) {
    convert(window->单选框2);  // 32x32 only
    const ByteBuffer converted = state.outputIcon;
    for (QRadioButton* format : {window->单选框1, window->单选框3}) {
        SCOPED_TRACE(format->text().toStdString());
        desktop.clearRecords();
        format->setChecked(true);
        window->编辑->click();
        expectRefused();
        EXPECT_TRUE(desktop.modalRuns().empty());
        EXPECT_TRUE(state.colorGrid16.empty());
        EXPECT_TRUE(state.workIcon16.empty());
        EXPECT_EQ(state.outputIcon, converted);
    }
}

TEST_F(EditorFlow, EditAcceptReopenAndAbandon) {
    convert(window->单选框2);
    const ByteBuffer converted = state.outputIcon;
    const ByteBuffer rows = state.pixels32;
    ASSERT_EQ(converted, icon::fillTemplate32(rows));

    // Open on the converted picture, paint the top-left pixel transparent, accept.
    edit([&](QDialog& d) {
        EditorWindow& e = editorOf(d);
        EXPECT_TRUE(e.isVisible());
        // Only 32x32 was converted, so the editor works on the 32x32 grid (edit size 2) and the
        // 16x16 label is hidden.
        EXPECT_EQ(state.editSize, 2);
        EXPECT_TRUE(e.标签1->isHidden());
        // The 256-pixel grid has 8-pixel cells for 32x32, so raster (4, 4) lies in the top-left
        // cell; the picture's top row is grid row 31 because the rows are stored bottom-up.
        EXPECT_EQ(e.画板1->raster().pixel(4, 4), state.colorGrid32.at(31, 0));
        // The brush starts transparent, so this click clears the top-left cell.
        paintAt(e, {3, 3});
        QTest::mouseClick(e.按钮1, Qt::LeftButton);
    });
    ASSERT_EQ(desktop.modalRuns(), std::vector<QString>{QStringLiteral("图标编辑")});
    ByteBuffer accepted = converted;
    // The editor counts cells from one: (1, 1) is the top-left pixel of the 32x32 image.
    icon::patchWorkIcon(accepted, 2, 1, 1, true, 0);
    EXPECT_EQ(state.outputIcon, accepted);
    EXPECT_EQ(window->图标画板2->backgroundPicture(), accepted);
    // The mask bit is set, so the main board shows its own background at that pixel.
    EXPECT_EQ(window->图标画板2->raster().pixel(0, 0), themeBackColor);  // shown transparent
    EXPECT_EQ(state.pixels32, rows);

    // Opened again, the grid shows the converted picture; accepting at once brings it back.
    edit([&](QDialog& d) {
        EditorWindow& e = editorOf(d);
        EXPECT_EQ(state.workIcon32, converted);
        // Row 31, the picture's top row, starts at byte 3 * 31 * 32 and stores blue, green and red
        // in that order, so the bytes are read in reverse for rgb.
        EXPECT_EQ(e.画板1->raster().pixel(4, 4),
                  rgb(rows[3 * 31 * 32 + 2], rows[3 * 31 * 32 + 1], rows[3 * 31 * 32]));
        QTest::mouseClick(e.按钮1, Qt::LeftButton);
    });
    // Accepting at once writes the work icon, which started from the conversion, so the earlier
    // accepted edit is gone.
    EXPECT_EQ(state.outputIcon, converted);

    // Edits accepted, then a later opening abandoned with Yes: the accepted edits stay.
    edit([&](QDialog& d) {
        paintAt(editorOf(d), {3, 3});
        QTest::mouseClick(editorOf(d).按钮1, Qt::LeftButton);
    });
    // The Yes answers the question 取消 asks in the next opening.
    desktop.answerYes();
    edit([&](QDialog& d) {
        paintAt(editorOf(d), {100, 100});
        QTest::mouseClick(editorOf(d).按钮2, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(state.outputIcon, accepted);
    EXPECT_EQ(window->图标画板2->backgroundPicture(), accepted);
}

TEST_F(EditorFlow, AStrokeCutShortByEscNeverPaintsInALaterOpening) {
    convert(window->单选框2);
    const ByteBuffer converted = state.outputIcon;
    // Pressed on the grid, Esc while the button is held: the editor closes.
    edit([](QDialog& d) {
        EditorWindow& e = editorOf(d);
        // The button is pressed but never released before Esc closes the editor.
        QTest::mousePress(e.画板1, Qt::LeftButton, {}, onBoard(e.画板1, {100, 100}));
        QTest::keyClick(&e, Qt::Key_Escape);
        EXPECT_FALSE(e.isVisible());
    });
    // Closing the editor ends the stroke, so no painting state carries into the next opening.
    EXPECT_FALSE(state.isPainting);
    // The release lands on the main window.
    QTest::mouseRelease(window.get(), Qt::LeftButton);
    // Opened again, the pointer only moved over the grid, then 确定: nothing was painted.
    edit([](QDialog& d) {
        EditorWindow& e = editorOf(d);
        // Button-less move events are built by hand and sent straight to the board; if the cut
        // stroke were still live, these moves would paint cells.
        for (QPoint p : {QPoint(20, 20), QPoint(120, 60), QPoint(240, 250)}) {
            const QPointF local = onBoard(e.画板1, p);
            QMouseEvent event(QEvent::MouseMove, local, e.画板1->mapToGlobal(local), Qt::NoButton,
                              Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(e.画板1, &event);
        }
        QTest::mouseClick(e.按钮1, Qt::LeftButton);
    });
    EXPECT_EQ(state.outputIcon, converted);
}

TEST_F(EditorFlow, TwoSizeEditsAfterAOneSizeConversionMakeAFullTwoImageFile) {
    convert(window->单选框3);  // both sizes: rows of each are at hand
    const ByteBuffer rows32 = state.pixels32;
    // The 16x16-only conversion leaves the earlier 32x32 rows in place, as the assertion below
    // checks.
    convert(window->单选框1);  // then a one-image 16x16 icon
    ASSERT_EQ(state.outputIcon.size(), icon::template16Size);
    const ByteBuffer rows16 = state.pixels16;
    ASSERT_EQ(state.pixels32, rows32);

    // Both sizes are checked after the conversion without converting again, so outputIcon still
    // holds one 16x16 image.
    window->单选框3->setChecked(true);
    edit([this](QDialog& d) {
        EditorWindow& e = editorOf(d);
        // With both sizes, the editor opens on the 16x16 grid (edit size 1) and shows the 32x32
        // preview too.
        EXPECT_EQ(state.editSize, 1);
        EXPECT_FALSE(e.画板3->isHidden());
        // Switches to the palette brush and a known colour, then paints the top-left 16x16 cell.
        QTest::mouseClick(e.单选框2, Qt::LeftButton);
        e.颜色选择器1->setColor(rgb(9, 8, 7));
        paintAt(e, {0, 0});
        QTest::mouseClick(e.按钮1, Qt::LeftButton);
    });
    ByteBuffer icon16 = icon::fillTemplate16(rows16);
    icon::patchWorkIcon(icon16, 1, 1, 1, false, rgb(9, 8, 7));
    // Builds the two-image file fresh, then puts in the edited 16x16 block and the unedited 32x32
    // block, because the one-image outputIcon has no room for a second image.
    ByteBuffer expected = icon::fillTemplateDual(rows16, rows32);
    icon::putImageBlocks(expected, icon16, icon::fillTemplate32(rows32));
    ASSERT_EQ(state.outputIcon.size(), icon::templateDualSize);
    EXPECT_EQ(state.outputIcon, expected);
    EXPECT_TRUE(icon::isTwoImageFile(state.outputIcon));
}

}  // namespace
}  // namespace icogen::ui::testing
