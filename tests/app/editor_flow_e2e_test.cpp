// The whole flow on a real X server, as a user would do it: pick a picture, convert it, open the
// editor, paint the top-left pixel transparent, accept, save. The saved file carries the
// pixel's mask bit, and the program's own decoder shows the pixel transparent. On the way the
// script cuts a stroke short with Esc, moves over the grid without pressing and drags quickly
// across ten cells: only the drag's line, without gaps, is painted besides the top-left pixel.
// Before those, a stroke over the bottom rows is taken back with Ctrl+Z: none of its cells is
// painted.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <bit>
#include <utility>
#include <vector>

#include "flow_script.h"
#include "icon/icon_file.h"
#include "picture/picture.h"

namespace icogen {
namespace {

const QString program = QStringLiteral(ICOGEN_BIN_DIR "/icogen");

// Through the source tree, not __FILE__: a compiler cache may make that path relative to the
// build folder, and the script runs in a temporary folder.
QString scriptPath() {
    return QStringLiteral(ICOGEN_SOURCE_DIR "/tests/app/editor_flow_e2e.sh");
}

// Strokes: the cells (column, row from the top) of the quick drag from cell (5, 20) to cell
// (15, 24), ten across and four down: on each column the row nearest to the straight line.
const std::vector<std::pair<int, int>> quickDragLine = {
    {5, 20},  {6, 20},  {7, 21},  {8, 21},  {9, 22},  {10, 22},
    {11, 22}, {12, 23}, {13, 23}, {14, 24}, {15, 24},
};

TEST(EditorFlowUnderXvfb, PaintedTransparentPixelReachesTheSavedFile) {
    for (const char* tool : {"xvfb-run", "xdotool", "bash", "timeout"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " missing";
    }
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
    ASSERT_TRUE(QFile::exists(scriptPath())) << scriptPath().toStdString();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A 32x32 picture whose every pixel has its own opaque colour, none of them black.
    QImage picture(32, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) picture.setPixel(x, y, qRgb(7 * x + 10, 7 * y + 10, 200));
    const QString picturePath = dir.filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(picture.save(picturePath, "PNG"));
    const QString output = dir.filePath(QStringLiteral("edited"));  // the dialog adds .ico

    const test::FlowRun run = test::runFlowScript(dir.path(), {program, picturePath, output});
    const std::string& log = run.log;
    ASSERT_TRUE(run.finished) << log;
    ASSERT_EQ(run.exitCode, 0) << log;

    QFile saved(output + QStringLiteral(".ico"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << log;
    const QByteArray data = saved.readAll();
    const ByteBuffer bytes(data.begin(), data.end());

    // A 32x32 icon (the start format): the top-left pixel's colour bytes are zero and its mask
    // bit set; its neighbour keeps its colour and stays opaque.
    ASSERT_EQ(bytes.size(), icon::template32Size);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 62, icon::template32().begin()));
    const auto topLeft = icon::pixelAddress(icon::layout32, 0, 0);
    EXPECT_EQ(bytes[topLeft], 0);
    EXPECT_EQ(bytes[topLeft + 1], 0);
    EXPECT_EQ(bytes[topLeft + 2], 0);
    const auto mask = icon::maskBitAddress(icon::layout32, 0, 0);
    EXPECT_EQ(bytes[mask.byte], mask.value);
    const auto next = icon::pixelAddress(icon::layout32, 1, 0);
    EXPECT_EQ(bytes[next], 200);     // blue
    EXPECT_EQ(bytes[next + 2], 17);  // red 7 * 1 + 10
    EXPECT_EQ(bytes[next + 1], 10);  // green 7 * 0 + 10
    // Painted transparent: the top-left pixel and the quick drag's line, nothing else (not the
    // cell of the stroke cut short by Esc, not the cells passed over without a press, not the
    // cells of the stroke taken back with Ctrl+Z).
    std::vector<std::pair<int, int>> painted = quickDragLine;
    painted.emplace_back(0, 0);
    for (int r = 0; r < 32; ++r) {
        for (int c = 0; c < 32; ++c) {
            const bool transparent =
                std::find(painted.begin(), painted.end(), std::pair{c, r}) != painted.end();
            const auto at = icon::pixelAddress(icon::layout32, c, r);
            const auto bit = icon::maskBitAddress(icon::layout32, c, r);
            EXPECT_EQ((bytes[bit.byte] & bit.value) != 0, transparent) << c << "," << r;
            const std::array<int, 3> colour = transparent
                                                  ? std::array<int, 3>{0, 0, 0}
                                                  : std::array<int, 3>{200, 7 * r + 10, 7 * c + 10};
            EXPECT_EQ((std::array<int, 3>{bytes[at], bytes[at + 1], bytes[at + 2]}), colour)
                << c << "," << r;
        }
    }
    int maskBits = 0;
    for (std::size_t i = icon::layout32.andMask; i < bytes.size(); ++i)
        maskBits += std::popcount(bytes[i]);
    EXPECT_EQ(maskBits, static_cast<int>(painted.size()));

    const auto decoded = picture::decodePicture(bytes);
    ASSERT_TRUE(decoded) << picture::failureName(decoded.failure);
    const picture::Picture& icon = *decoded.picture;
    ASSERT_EQ(icon.pixelWidth, 32u);
    ASSERT_EQ(icon.pixelHeight, 32u);
    EXPECT_EQ(icon.pixels[0] >> 24, 0u) << "the top-left pixel is transparent";
    EXPECT_EQ(icon.pixels[1], 0xFF000000u | 17u << 16 | 10u << 8 | 200u);
    EXPECT_EQ(icon.pixels[32] >> 24, 0xFFu);
}

}  // namespace
}  // namespace icogen
