// Painting on the grid: the cell under the pointer changes on the grid board, in the colour grid,
// in the actual-size preview and in the working icon's bytes and mask.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "editor_fixture.h"
#include "widgets/color_picker.h"

namespace icogen::ui::testing {
namespace {

using widgets::BoardRaster;

// Colour of the dotted outline the grid board draws around a painted cell; expectRectangle
// accepts, on each outline pixel, either this colour or the pixel that was there before.
constexpr Color pen = 0x0080A080;
// A transparent press sets previewColor to 0xFF0077FF, but the preview raster is compared without
// the top byte, so the pixel expected there is this value.
constexpr Color transparentPreview = 0x000077FF;  // low bytes of ~themeBackColor

// Maps each index whose byte differs to its new value. For example, before {1, 2, 3} and after {1,
// 9, 3} give {1: 9}. A length mismatch fails the EXPECT, and only the common prefix is compared.
std::map<std::size_t, std::uint8_t> changedBytes(const ByteBuffer& before,
                                                 const ByteBuffer& after) {
    std::map<std::size_t, std::uint8_t> out;
    EXPECT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i)
        if (before[i] != after[i]) out[i] = after[i];
    return out;
}

// copy() makes the snapshot its own pixels, so it keeps the old picture after the board is
// painted, whatever rasterImage shares with the raster.
QImage copyOf(const BoardRaster& raster) {
    return widgets::rasterImage(raster).copy();
}
// Drops the alpha channel and rebuilds the value with rgb(), so it compares directly with
// BoardRaster::pixel results.
Color pixelOf(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return rgb(qRed(p), qGreen(p), qBlue(p));
}

// The rectangle (left, top, right, bottom; right and bottom exclusive) on the grid board: the
// inside is `fill`, every outline pixel is the pen or what was there before (the dotted pen's
// gaps), and nothing around it changed.
void expectRectangle(const QImage& before, const BoardRaster& after, QRect r, Color fill) {
    // Counts the outline pixels in the pen colour, so a cell whose outline was never drawn fails
    // even though each gap pixel is allowed to stay unchanged.
    int penPixels = 0;
    // The scan reaches one pixel beyond the rectangle on each side, clamped to the 256x256 board.
    // An outline at 256 is skipped because the board has no such pixel.
    for (int y = std::max(0, r.top() - 1); y <= std::min(255, r.bottom() + 1); ++y) {
        for (int x = std::max(0, r.left() - 1); x <= std::min(255, r.right() + 1); ++x) {
            const Color now = after.pixel(x, y);
            const Color was = pixelOf(before, x, y);
            const bool outside = !r.contains(x, y);
            const bool outline =
                !outside && (x == r.left() || x == r.right() || y == r.top() || y == r.bottom());
            if (outside) {
                ASSERT_EQ(now, was) << "outside at " << x << "," << y;
            } else if (outline) {
                // The dotted pen leaves gaps, so an outline pixel may keep whatever the
                // neighbouring cell's outline or fill had before.
                ASSERT_TRUE(now == pen || now == was) << "outline at " << x << "," << y;
                penPixels += now == pen;
            } else {
                ASSERT_EQ(now, fill) << "inside at " << x << "," << y;
            }
        }
    }
    // At least one pen pixel is required, so an outline that was never drawn cannot pass on its
    // gaps alone.
    EXPECT_GT(penPixels, 0);
}

class EditorPaint : public EditorTest {
  protected:
    // Converts the pattern to the single-size format first, so the editor opens on that format's
    // pixel rows. Size 1 means 16x16, and any other value means 32x32.
    std::unique_ptr<EditorWindow> open(int size) {
        const IconFormat f = size == 1 ? IconFormat::Size16 : IconFormat::Size32;
        convert(f);
        return openEditor(f);
    }
    // The click on 单选框2 selects the colour brush, which takes its colour from 颜色选择器1 at press
    // time. The colour is set after the click, so the click cannot leave a different colour in the
    // picker.
    static void chooseColour(EditorWindow& e, Color color) {
        QTest::mouseClick(e.单选框2, Qt::LeftButton);
        e.颜色选择器1->setColor(color);
    }
    // onBoard turns a position in the board's client coordinates into the widget point that QTest
    // sends to 画板1.
    static void press(EditorWindow& e, QPoint client) {
        QTest::mousePress(e.画板1, Qt::LeftButton, {}, onBoard(e.画板1, client));
    }
    static void release(EditorWindow& e, QPoint client) {
        QTest::mouseRelease(e.画板1, Qt::LeftButton, {}, onBoard(e.画板1, client));
    }
    // A movement over the board as the toolkit reports it, whatever the buttons.
    static void move(EditorWindow& e, QPoint client) {
        // The event reports no buttons even in the middle of a stroke, so whether a move paints
        // depends only on the editor's own stroke state. sendEvent delivers it before returning.
        const QPointF local = onBoard(e.画板1, client);
        QMouseEvent event(QEvent::MouseMove, local, e.画板1->mapToGlobal(local), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(e.画板1, &event);
    }
};

// One press in the press test, with every place it must change. For 16x16, rows are 48 bytes after
// a 62-byte header, bottom-up, and mask rows of 4 bytes start at 830. For 32x32, rows are 96 bytes
// and the mask starts at 3134.
struct PressCase {
    const char* name;
    int size;                     // 1 = 16x16, 2 = 32x32
    std::optional<Color> colour;  // none: the transparent brush
    QPoint position;
    QPoint cell;
    QRect rectangle;  // left, top, right, bottom as drawn (right and bottom exclusive)
    int gridRow, gridColumn;
    // For example, cell (24, 12) on 32x32 is stored row 31 - 12 = 19, so its bytes start at 62 +
    // 19 * 96 + 24 * 3.
    std::size_t colourBytes;              // first of the pixel's three bytes
    std::array<std::uint8_t, 3> bytes;    // blue, green, red written there
    // For example, column 24 of stored row 19 is bit 0x80 of byte 3134 + 19 * 4 + 3 = 3213. A
    // colour press gives no mask byte.
    std::optional<std::size_t> maskByte;  // the mask byte that gains a bit, if any
    std::uint8_t maskValue = 0;
};

TEST_F(EditorPaint, PressPaintsTheCellUnderThePointerInAllFourPlaces) {
    const Color red = 0x000000FF;
    const Color olive = rgb(0x12, 0x34, 0x56);
    // clang-format off
    const PressCase cases[] = {
        {"16 transparent at 0,0", 1, {}, {0, 0}, {0, 0}, QRect(QPoint(0, 0), QPoint(17, 17)),
         15, 0, 782, {0, 0, 0}, 890, 0x80},
        {"16 red at 40,250", 1, red, {40, 250}, {2, 15}, QRect(QPoint(32, 240), QPoint(49, 257)),
         0, 2, 68, {0x00, 0x00, 0xFF}, {}, 0},
        {"32 transparent at 255,0", 2, {}, {255, 0}, {31, 0}, QRect(QPoint(248, 0), QPoint(257, 9)),
         31, 31, 3131, {0, 0, 0}, 3261, 0x01},
        {"32 transparent at 192,100 (x = 25, bit 31)", 2, {}, {192, 100}, {24, 12},
         QRect(QPoint(192, 96), QPoint(201, 105)), 19, 24, 62 + 19 * 96 + 72, {0, 0, 0}, 3213, 0x80},
        {"16 transparent column 7 (bit 0)", 1, {}, {127, 0}, {7, 0},
         QRect(QPoint(112, 0), QPoint(129, 17)), 15, 7, 782 + 21, {0, 0, 0}, 890, 0x01},
        {"16 transparent column 8 (bit 15)", 1, {}, {128, 0}, {8, 0},
         QRect(QPoint(128, 0), QPoint(145, 17)), 15, 8, 782 + 24, {0, 0, 0}, 891, 0x80},
        {"16 transparent column 15 (bit 8)", 1, {}, {255, 255}, {15, 15},
         QRect(QPoint(240, 240), QPoint(257, 257)), 0, 15, 62 + 45, {0, 0, 0}, 831, 0x01},
        {"16 position 15 stays in cell 0", 1, olive, {15, 15}, {0, 0},
         QRect(QPoint(0, 0), QPoint(17, 17)), 15, 0, 782, {0x56, 0x34, 0x12}, {}, 0},
        {"16 position 16 is cell 1", 1, olive, {16, 16}, {1, 1},
         QRect(QPoint(16, 16), QPoint(33, 33)), 14, 1, 62 + 14 * 48 + 3, {0x56, 0x34, 0x12}, {}, 0},
        {"32 position 7 stays in cell 0", 2, olive, {7, 7}, {0, 0},
         QRect(QPoint(0, 0), QPoint(9, 9)), 31, 0, 62 + 31 * 96, {0x56, 0x34, 0x12}, {}, 0},
        {"32 position 8 is cell 1", 2, olive, {8, 8}, {1, 1},
         QRect(QPoint(8, 8), QPoint(17, 17)), 30, 1, 62 + 30 * 96 + 3, {0x56, 0x34, 0x12}, {}, 0},
        {"32 position 255 is the last cell", 2, red, {255, 255}, {31, 31},
         QRect(QPoint(248, 248), QPoint(257, 257)), 0, 31, 62 + 93, {0x00, 0x00, 0xFF}, {}, 0},
    };
    // clang-format on
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh editor for each case, so earlier presses leave nothing in the icon, the grid or
        // the boards.
        auto editor = open(c.size);
        EditorWindow& e = *editor;
        if (c.colour) chooseColour(e, *c.colour);
        // A transparent press fills the grid cell with 0x00A75450, the same value the opening test
        // expects for gridBackColor.
        const Color expectedCell = c.colour ? *c.colour : 0x00A75450;
        const Color expectedPreview = c.colour ? *c.colour : transparentPreview;
        // A reference, so it sees the press's changes, while iconBefore is a copy taken before the
        // press.
        const ByteBuffer& work = c.size == 1 ? state.workIcon16 : state.workIcon32;
        const ByteBuffer iconBefore = work;
        widgets::DrawingBoard* preview = c.size == 1 ? e.画板2 : e.画板3;
        const QImage gridBefore = copyOf(e.画板1->raster());
        const QImage previewBefore = copyOf(preview->raster());
        const ColorGrid gridValuesBefore = c.size == 1 ? state.colorGrid16 : state.colorGrid32;

        press(e, c.position);

        EXPECT_TRUE(state.isPainting);
        EXPECT_EQ(state.previewColor, c.colour ? *c.colour : 0xFF0077FFu);
        // The grid board.
        const QRect r(c.rectangle.topLeft(), c.rectangle.bottomRight() - QPoint(1, 1));
        expectRectangle(gridBefore, e.画板1->raster(), r, expectedCell);
        // The colour grid: exactly one element changed.
        const ColorGrid& grid = c.size == 1 ? state.colorGrid16 : state.colorGrid32;
        // The colour grid counts rows from the bottom, so the top cell of 16x16 is row 15 (the
        // gridRow of the first case).
        for (int p = 0; p < grid.rows; ++p)
            for (int col = 0; col < grid.columns; ++col)
                EXPECT_EQ(grid.at(p, col), p == c.gridRow && col == c.gridColumn
                                               ? expectedCell
                                               : gridValuesBefore.at(p, col))
                    << p << "," << col;
        // The preview: exactly one point.
        const int side = c.size == 1 ? 16 : 32;
        // The preview shows one pixel per cell, at (column, row from the top). Only c.cell may
        // differ from the snapshot.
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                EXPECT_EQ(preview->raster().pixel(x, y),
                          QPoint(x, y) == c.cell ? expectedPreview : pixelOf(previewBefore, x, y))
                    << x << "," << y;
        // The working icon: the pixel's three bytes and, for transparency, one mask bit.
        std::map<std::size_t, std::uint8_t> expected;
        // Only the colour bytes that really differ are expected, because changedBytes reports
        // changes alone. A colour byte equal to the template's byte would otherwise be a spurious
        // expectation.
        for (std::size_t i = 0; i < 3; ++i)
            if (iconBefore[c.colourBytes + i] != c.bytes[i])
                expected[c.colourBytes + i] = c.bytes[i];
        if (c.maskByte)
            expected[*c.maskByte] =
                static_cast<std::uint8_t>(iconBefore[*c.maskByte] | c.maskValue);
        EXPECT_EQ(changedBytes(iconBefore, work), expected);
        // Every case must change at least one byte, so an empty difference can never match an
        // empty expectation by accident.
        EXPECT_FALSE(expected.empty());

        release(e, c.position);
        // The release ends the stroke, so the next case's editor starts from a state with no
        // stroke in progress.
        EXPECT_FALSE(state.isPainting);
    }
}

TEST_F(EditorPaint, DragPaintsEveryCellPassedUntilRelease) {
    auto editor = open(1);
    EditorWindow& e = *editor;
    chooseColour(e, 0x00123456);
    press(e, {5, 5});
    move(e, {20, 5});
    move(e, {21, 6});  // the same cell again: same bytes
    move(e, {40, 20});
    release(e, {40, 20});
    move(e, {60, 40});  // released: nothing more
    // Positions (5, 5), (20, 5) and (40, 20) fall in cells (0, 0), (1, 0) and (2, 1) at 16 pixels
    // a cell. The line between cells (1, 0) and (2, 1) is one diagonal step, so cell (2, 0) stays
    // unpainted.
    const std::pair<int, int> painted[] = {{0, 0}, {1, 0}, {2, 1}};
    for (int cy = 0; cy < 16; ++cy) {
        for (int cx = 0; cx < 16; ++cx) {
            const bool expected = std::find(std::begin(painted), std::end(painted),
                                            std::pair{cx, cy}) != std::end(painted);
            // Row 15 - cy of the colour grid is row cy from the top. The board is checked at each
            // cell's centre, away from the dotted outline.
            EXPECT_EQ(state.colorGrid16.at(15 - cy, cx) == 0x00123456, expected) << cx << "," << cy;
            EXPECT_EQ(e.画板1->raster().pixel(cx * 16 + 8, cy * 16 + 8) == 0x00123456, expected);
        }
    }
    ByteBuffer expectedIcon = icon::fillTemplate16(state.pixels16);
    for (auto [cx, cy] : painted)
        icon::patchWorkIcon(expectedIcon, 1, cx + 1, cy + 1, false, 0x00123456);
    EXPECT_EQ(state.workIcon16, expectedIcon);
}

TEST_F(EditorPaint, MovementWithoutAPressOrAfterLeavingOverTheBackgroundPaintsNothing) {
    auto editor = open(2);
    EditorWindow& e = *editor;
    const ByteBuffer before = state.workIcon32;
    // Without a press, a movement over the board must leave the icon as it was.
    move(e, {100, 100});
    EXPECT_EQ(state.workIcon32, before);

    // Press, then move over the window's own background (between the grid and the panel).
    press(e, {0, 0});
    ASSERT_TRUE(state.isPainting);
    const ByteBuffer afterPress = state.workIcon32;
    // A real movement over the window itself, outside the board and the controls, ends the stroke.
    QTest::mouseMove(&e, QPoint(267, 200));
    EXPECT_FALSE(state.isPainting);
    // After the stroke has ended, movement over the board paints nothing more.
    move(e, {100, 100});
    EXPECT_EQ(state.workIcon32, afterPress);

    // Moving over a control (here the group box) does not end a stroke.
    press(e, {0, 0});
    // This movement is sent to the window at a point inside the group box's area, and must leave
    // isPainting set.
    QMouseEvent overControl(QEvent::MouseMove, QPointF(300, 125), e.mapToGlobal(QPointF(300, 125)),
                            Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&e, &overControl);
    EXPECT_TRUE(state.isPainting);
}

TEST_F(EditorPaint, StrokesThatStayOutsideTheDrawingAreaPaintNothing) {
    // Reported while the button is held and the pointer is dragged off the board, or pressed on
    // its edge. Each stroke stays on one side of the grid, so no line between its positions
    // crosses it.
    const std::vector<QPoint> strokes[] = {
        {{256, 256}, {100000, 5}, {256, 250}, {400, -100000}, {256, 0}},
        {{-1, 0}, {-300, -300}, {-1, 255}, {-100000, 5}, {-1, 128}},
        {{0, -1}, {5, -100000}, {255, -1}, {-40, -8}},
        {{10, 256}, {200, 100000}, {255, 256}, {-5, 300}},
    };
    for (int size : {1, 2}) {
        SCOPED_TRACE(size);
        auto editor = open(size);
        EditorWindow& e = *editor;
        const ByteBuffer icon = size == 1 ? state.workIcon16 : state.workIcon32;
        const ColorGrid grid = size == 1 ? state.colorGrid16 : state.colorGrid32;
        const QImage board = copyOf(e.画板1->raster());
        for (const std::vector<QPoint>& stroke : strokes) {
            // The board's signals are emitted directly as well as real move events being sent, so
            // positions off the board reach the editor by both routes, including ones no real
            // press could report.
            emit e.画板1->leftPressed(stroke.front());
            for (QPoint p : stroke) {
                emit e.画板1->mouseMoved(p);
                move(e, p);
            }
            emit e.画板1->leftReleased(stroke.back());
        }
        // The icon, the colour grid and the board picture must all match the copies taken before
        // the strokes.
        EXPECT_EQ(size == 1 ? state.workIcon16 : state.workIcon32, icon);
        EXPECT_EQ((size == 1 ? state.colorGrid16 : state.colorGrid32).cells, grid.cells);
        EXPECT_EQ(widgets::rasterImage(e.画板1->raster()), board);
    }
}

struct StrokeCase {
    const char* name;
    int size;
    std::vector<QPoint> positions;  // pressed at the first, moved to the others, released
    std::vector<QPoint> cells;      // every cell painted (column, row from the top)
};

// Positions map to cells by dividing by the pitch. (8, 8) to (168, 72) on 16x16 runs from cell (0,
// 0) to (10, 4), with one cell a column. Parts of a line outside the board paint nothing, but the
// stroke goes on: (40, -20) lies above the grid, so the second leg starts again at (7, 0).
TEST_F(EditorPaint, AStrokePaintsTheWholeLineBetweenSuccessivePositions) {
    // clang-format off
    const StrokeCase cases[] = {
        {"16: one quick movement ten cells across and four down", 1, {{8, 8}, {168, 72}},
         {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 2}, {7, 3}, {8, 3}, {9, 4},
          {10, 4}}},
        {"32: one quick movement three across and ten down", 2, {{28, 20}, {52, 100}},
         {{3, 2}, {3, 3}, {4, 4}, {4, 5}, {4, 6}, {5, 7}, {5, 8}, {5, 9}, {5, 10}, {6, 11},
          {6, 12}}},
        {"16: out over the right edge and back in", 1, {{216, 40}, {300, 40}, {200, 8}},
         {{13, 2}, {14, 2}, {15, 2}, {15, 1}, {14, 1}, {13, 0}, {12, 0}}},
        {"32: pressed on the left edge, across the grid and out on the right", 2,
         {{-1, 100}, {264, 100}},
         {{0, 12}, {1, 12}, {2, 12}, {3, 12}, {4, 12}, {5, 12}, {6, 12}, {7, 12}, {8, 12},
          {9, 12}, {10, 12}, {11, 12}, {12, 12}, {13, 12}, {14, 12}, {15, 12}, {16, 12},
          {17, 12}, {18, 12}, {19, 12}, {20, 12}, {21, 12}, {22, 12}, {23, 12}, {24, 12},
          {25, 12}, {26, 12}, {27, 12}, {28, 12}, {29, 12}, {30, 12}, {31, 12}}},
        {"32: out over the top and back in, the stroke goes on", 2, {{4, 20}, {40, -20}, {76, 20}},
         {{0, 2}, {1, 1}, {2, 0}, {7, 0}, {8, 1}, {9, 2}}},
        {"16: a single click", 1, {{100, 200}}, {{6, 12}}},
        {"32: a single click", 2, {{255, 0}}, {{31, 0}}},
    };
    // clang-format on
    const Color colour = 0x00123456;  // never a colour of the converted pattern
    for (const StrokeCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto editor = open(c.size);
        EditorWindow& e = *editor;
        chooseColour(e, colour);
        press(e, c.positions.front());
        for (std::size_t i = 1; i < c.positions.size(); ++i) move(e, c.positions[i]);
        release(e, c.positions.back());

        const int side = c.size == 1 ? 16 : 32;
        // The pitch is 16 for 16x16 and 8 for 32x32, so pitch / 2 lands in the middle of each
        // cell's inside.
        const int pitch = 256 / side;
        const ColorGrid& grid = c.size == 1 ? state.colorGrid16 : state.colorGrid32;
        const widgets::DrawingBoard* preview = c.size == 1 ? e.画板2 : e.画板3;
        // The expected icon is the fresh template with each listed cell patched, so a painted cell
        // missing from the list, or an extra one, fails the comparison.
        ByteBuffer expectedIcon = c.size == 1 ? icon::fillTemplate16(state.pixels16)
                                              : icon::fillTemplate32(state.pixels32);
        for (QPoint cell : c.cells)
            icon::patchWorkIcon(expectedIcon, c.size, cell.x() + 1, cell.y() + 1, false, colour);
        EXPECT_EQ(c.size == 1 ? state.workIcon16 : state.workIcon32, expectedIcon);
        for (int cy = 0; cy < side; ++cy) {
            for (int cx = 0; cx < side; ++cx) {
                const bool painted =
                    std::find(c.cells.begin(), c.cells.end(), QPoint(cx, cy)) != c.cells.end();
                // The grid row is side - 1 - cy because the colour grid is bottom-up, while the
                // cells in the table count from the top.
                ASSERT_EQ(grid.at(side - 1 - cy, cx) == colour, painted) << cx << "," << cy;
                ASSERT_EQ(e.画板1->raster().pixel(cx * pitch + pitch / 2, cy * pitch + pitch / 2) ==
                              colour,
                          painted)
                    << cx << "," << cy;
                ASSERT_EQ(preview->raster().pixel(cx, cy) == colour, painted) << cx << "," << cy;
            }
        }
    }
}

TEST_F(EditorPaint, AStrokeEndsWhenTheWindowClosesHoweverItCloses) {
    struct Way {
        const char* name;
        std::function<void(EditorWindow&)> close;
    };
    // The four ways the window can close, each while the left button is still held on the board.
    const Way ways[] = {
        {"Esc", [](EditorWindow& e) { QTest::keyClick(&e, Qt::Key_Escape); }},
        {"close box", [](EditorWindow& e) { e.close(); }},
        {"确定 from the keyboard",
         [](EditorWindow& e) { QTest::keyClick(e.按钮1, Qt::Key_Space); }},
        {"取消 from the keyboard, Yes",
         [this](EditorWindow& e) {
             // The answer is queued before 取消 is pressed. allAnswersUsed at the end checks that
             // the question was asked.
             desktop.answerYes();
             QTest::keyClick(e.按钮2, Qt::Key_Space);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        {
            auto editor = open(2);
            press(*editor, {100, 100});  // the button is still held ...
            ASSERT_TRUE(state.isPainting);
            way.close(*editor);  // ... when the window goes
            ASSERT_FALSE(editor->isVisible());
            EXPECT_FALSE(state.isPainting);
        }
        // The release lands elsewhere. The next opening, with the pointer only moved over the
        // grid, paints nothing.
        QTest::mouseRelease(&result16, Qt::LeftButton);
        auto editor = openEditor(IconFormat::Size32);
        for (QPoint p : {QPoint(10, 10), QPoint(200, 40), QPoint(60, 250)}) move(*editor, p);
        // Moves alone after reopening must leave the working icon equal to a fresh template.
        EXPECT_EQ(state.workIcon32, icon::fillTemplate32(state.pixels32));
        EXPECT_FALSE(state.isPainting);
    }
    EXPECT_TRUE(desktop.allAnswersUsed());
}

TEST_F(EditorPaint, EveryOpeningStartsWithNoStrokeInProgress) {
    for (int size : {1, 2}) {
        SCOPED_TRACE(size);
        // Forced on so the opening itself must clear it. Movements without a press then paint
        // nothing.
        state.isPainting = true;  // left over from anywhere
        auto editor = open(size);
        EXPECT_FALSE(state.isPainting);
        move(*editor, {30, 30});
        move(*editor, {200, 220});
        EXPECT_EQ(size == 1 ? state.workIcon16 : state.workIcon32,
                  size == 1 ? icon::fillTemplate16(state.pixels16)
                            : icon::fillTemplate32(state.pixels32));
    }
}

TEST_F(EditorPaint, TransparentThenColourKeepsTheMaskBitAndTwiceTransparentIsOnce) {
    auto editor = open(1);
    EditorWindow& e = *editor;
    press(e, {40, 40});  // cell (2, 2): x = 3, y = 3
    release(e, {40, 40});
    // A second transparent press in the same cell must give identical bytes, because the mask bit
    // is already set.
    const ByteBuffer once = state.workIcon16;
    press(e, {41, 41});
    release(e, {41, 41});
    EXPECT_EQ(state.workIcon16, once);

    chooseColour(e, 0x00ABCDEF);
    press(e, {40, 40});
    release(e, {40, 40});
    // Cell (2, 2) is stored row 15 - 2 = 13, at 48 bytes a row, and column 2 is 6 bytes in.
    const std::size_t colour = 62 + 13 * 48 + 6;
    // Bytes are written blue, green, red. Color keeps red in its low byte, so 0x00ABCDEF gives
    // 0xAB, 0xCD, 0xEF in that order.
    EXPECT_EQ(state.workIcon16[colour], 0xAB);
    EXPECT_EQ(state.workIcon16[colour + 1], 0xCD);
    EXPECT_EQ(state.workIcon16[colour + 2], 0xEF);
    // Mask row 13 starts at 830 + 13 * 4, and column 2 is bit 0x80 >> 2 = 0x20. Painting a colour
    // over a transparent cell does not clear the bit.
    EXPECT_EQ(state.workIcon16[830 + 13 * 4] & 0x20, 0x20);  // still transparent
    EXPECT_EQ(state.colorGrid16.at(13, 2), 0x00ABCDEFu);

    // Strokes never touch the headers or the length.
    EXPECT_EQ(state.workIcon16.size(), icon::template16Size);
    // The first 62 bytes must still equal the template's header.
    EXPECT_TRUE(std::equal(state.workIcon16.begin(), state.workIcon16.begin() + 62,
                           icon::template16().begin()));
}

TEST_F(EditorPaint, ColourBrushReadsThePickerEvenWhileItIsHidden) {
    auto editor = open(2);
    EditorWindow& e = *editor;
    e.单选框2->setChecked(true);  // checked without the click that shows the picker
    e.颜色选择器1->setColor(0x00102030);
    // The picker is still hidden, yet the press below uses its colour, because the brush reads the
    // picker whether or not it is shown.
    ASSERT_TRUE(e.颜色选择器1->isHidden());
    press(e, {0, 0});
    EXPECT_EQ(state.previewColor, 0x00102030u);
    // Cell (0, 0) from the top is row 31 of the bottom-up 32x32 colour grid.
    EXPECT_EQ(state.colorGrid32.at(31, 0), 0x00102030u);
    EXPECT_EQ(e.画板3->raster().pixel(0, 0), 0x00102030u);
}

TEST_F(EditorPaint, ChoosingThePaletteShowsThePickerForGood) {
    auto editor = open(1);
    EditorWindow& e = *editor;
    QTest::mouseClick(e.单选框1, Qt::LeftButton);
    // The palette option alone never shows the picker.
    EXPECT_TRUE(e.颜色选择器1->isHidden());
    QTest::mouseClick(e.单选框2, Qt::LeftButton);
    EXPECT_FALSE(e.颜色选择器1->isHidden());
    // The picker is shown with white the first time.
    EXPECT_EQ(e.颜色选择器1->color(), 0x00FFFFFFu);
    QTest::mouseClick(e.单选框1, Qt::LeftButton);
    EXPECT_TRUE(e.单选框1->isChecked());
    // Going back to 单选框1 leaves the picker shown.
    EXPECT_FALSE(e.颜色选择器1->isHidden());
}

}  // namespace
}  // namespace icogen::ui::testing
