// icogen-convert's icons set side by side with the ones the main window saves: the same picture
// converted by both gives the same bytes. A Qt test: it runs the real window offscreen.
#include <gtest/gtest.h>

#include <QFile>
#include <sstream>

#include "cli/convert_command.h"
#include "support/test_pictures.h"
#include "ui/main_window_fixture.h"

namespace icogen::test {
namespace {

ByteBuffer readBack(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray b = f.readAll();
    return ByteBuffer(b.begin(), b.end());
}

// ---- the same bytes as the window's 保存 -----------------------------------------------------

struct SideBySideCase {
    // Each case pairs the encoding the picture is saved in with the window's icon format.
    PictureKind kind;
    mainwin::Format format;
    // Pixel size of the generated picture. Most cases use 45x27; the two large cases check that
    // both paths reduce the picture alike.
    int width, height;
};

class SameAsTheWindow : public mainwin::MainWindowFixture,
                        public ::testing::WithParamInterface<SideBySideCase> {};

// One picture goes two ways. The window path sets the format, chooses the file, answers the save
// dialog and clicks 保存. The command path runs runConvert with the matching --size. The two icon
// files must then be equal byte for byte.
TEST_P(SameAsTheWindow, WritesTheBytesSaveWrites) {
    const auto [kind, format, width, height] = GetParam();
    TestImage image = quadrantImage(width, height, 0xFFE03020, 0xFF20E030, 0xFF3020E0, 0xFFF0F000,
                                    keepsTransparency(kind));
    // Adds a ramp to row height / 3 (row 9 when the height is 27), so that scaling differences
    // show up. For width 45, x = 44 gives 44 * 255 / 45 = 249.
    for (int x = 0; x < width; ++x) image.at(x, height / 3) = 0xFF000000 | (x * 255 / width);
    const QString picturePath = pictureFile(QStringLiteral("picture"), encode(kind, image));

    setFormat(format);
    choose(picturePath);
    // The dialog's answer is set before the click that opens the dialog.
    desktop.confirmFileDialog(path(QStringLiteral("window.ico")));
    window->保存->click();
    // A message from the window means the save did not go through. Its text is printed on failure.
    ASSERT_TRUE(desktop.messages().empty()) << desktop.lastMessage().text.toStdString();
    const ByteBuffer saved = readBack(path(QStringLiteral("window.ico")));
    ASSERT_FALSE(saved.empty());

    // Size16 becomes "16" and Size32 becomes "32". Any other format, here Dual, becomes "16,32".
    const char* size = format == mainwin::Format::Size16   ? "16"
                       : format == mainwin::Format::Size32 ? "32"
                                                           : "16,32";
    std::ostringstream out, err;
    // encodeName turns the path into the local 8-bit form that command-line words arrive in.
    const std::string cliIcon = QFile::encodeName(path(QStringLiteral("cli.ico"))).toStdString();
    ASSERT_EQ(
        cli::runConvert(std::vector<std::string>{"--size", size, "-o", cliIcon,
                                                 QFile::encodeName(picturePath).toStdString()},
                        out, err),
        cli::exitOk)
        << err.str();
    EXPECT_EQ(readBack(path(QStringLiteral("cli.ico"))), saved);
}

// Six kinds times three formats gives 18 cases at 45x27. Two large cases follow, for 20 in all.
std::vector<SideBySideCase> sideBySideCases() {
    std::vector<SideBySideCase> cases;
    for (PictureKind k : {PictureKind::Bmp, PictureKind::Png, PictureKind::Jpeg, PictureKind::Gif,
                          PictureKind::Ico, PictureKind::Pcx})
        for (mainwin::Format f :
             {mainwin::Format::Size16, mainwin::Format::Size32, mainwin::Format::Dual})
            cases.push_back({k, f, 45, 27});
    // Large enough to arrive reduced from the decoder: both sides must use the same size hint.
    cases.push_back({PictureKind::Png, mainwin::Format::Dual, 1100, 700});
    cases.push_back({PictureKind::Jpeg, mainwin::Format::Size32, 1300, 900});
    return cases;
}

// Each test is named from its kind, its format and its size. The size keeps the 1100x700 Png Dual
// case apart from the 45x27 one.
INSTANTIATE_TEST_SUITE_P(EveryKindEveryFormat, SameAsTheWindow,
                         ::testing::ValuesIn(sideBySideCases()), [](const auto& info) {
                             return std::string(kindName(info.param.kind)) + "_" +
                                    mainwin::formatName(info.param.format) + "_" +
                                    std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace icogen::test
