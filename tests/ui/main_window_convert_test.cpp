// Picking a picture and converting it, driven through the real main window.
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <new>
#include <span>
#include <stdexcept>

#include "convert/icon_conversion.h"
#include "icon/icon_file.h"
#include "picture/picture.h"
#include "ui/main_window_fixture.h"

namespace icogen::test::mainwin {
namespace {

// ARGB values with full alpha in the top byte; red is 0xFFFF0000, with 0xFF in the red byte.
constexpr std::uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF,
                        yellow = 0xFFFFFF00;

// Message boxes are compared on their full title and text, so these strings must match character
// for character.
const QString warning = QStringLiteral("警告");
const QString noPicture = QStringLiteral("你还未载入图像文件！");
const QString notAPicture = QStringLiteral("不是本程序能读取的图像文件！");
const QString tooLarge = QStringLiteral("图像太大，无法读取！");

using Conversion = MainWindowFixture;

// The last `count` bytes of a board's BMP snapshot: its bottom rows.
ByteBuffer snapshotTail(const ByteBuffer& snapshot, std::size_t count) {
    // A snapshot shorter than count gives an empty buffer, so the comparison fails instead of
    // reading before the snapshot's start.
    if (snapshot.size() < count) return {};
    return ByteBuffer(snapshot.end() - static_cast<std::ptrdiff_t>(count), snapshot.end());
}

// Decodes a one-image icon with the program's own decoder and checks it shows exactly what the
// board shows.
void expectIconShowsBoard(const ByteBuffer& oneImageIcon, const widgets::DrawingBoard& board) {
    const auto decoded = picture::decodePicture(oneImageIcon);
    // On failure the decoder's failure name goes into the test output.
    ASSERT_TRUE(decoded) << picture::failureName(decoded.failure);
    const picture::Picture& p = *decoded.picture;
    ASSERT_EQ(p.pixelWidth, static_cast<std::uint32_t>(board.raster().width()));
    ASSERT_EQ(p.pixelHeight, static_cast<std::uint32_t>(board.raster().height()));
    for (std::uint32_t y = 0; y < p.pixelHeight; ++y)
        for (std::uint32_t x = 0; x < p.pixelWidth; ++x) {
            const std::uint32_t argb = p.pixels[y * p.pixelWidth + x];
            ASSERT_EQ(argb >> 24, 0xFFu) << "every pixel of a converted icon is opaque";
            // shown() maps the decoded ARGB value to the colour the board stores, so the
            // comparison is exact rather than tolerant.
            ASSERT_EQ(shown(argb), board.raster().pixel(static_cast<int>(x), static_cast<int>(y)))
                << "pixel " << x << "," << y;
        }
}

// ---- the format matrix over every kind of picture ------------------------------------------

struct MatrixCase {
    PictureKind kind;
    Format format;
};

// Lets gtest name a failing case as, for example, "Png as Dual" instead of dumping raw bytes.
void PrintTo(const MatrixCase& c, std::ostream* os) {
    *os << kindName(c.kind) << " as " << formatName(c.format);
}

class FormatMatrix : public MainWindowFixture, public ::testing::WithParamInterface<MatrixCase> {};

// The colour each quadrant of the test picture must show at its centre on a fresh result board.
std::array<Color, 4> expectedQuadrants(PictureKind kind) {
    // Red, green and blue are expected everywhere. The fourth quadrant is yellow by default, white
    // for PNG, and the board's theme background for GIF and ICO.
    Color corner = shown(yellow);
    if (kind == PictureKind::Png) corner = rgb(255, 255, 255);  // over white, then opaque
    if (kind == PictureKind::Gif || kind == PictureKind::Ico) corner = themeBackColor;  // board
    return {shown(red), shown(green), shown(blue), corner};
}

// Centres are taken from the width for both axes. On a 16-pixel board they are (4,4), (12,4),
// (4,12) and (12,12), matched in order to the four expected colours.
void expectQuadrants(const widgets::DrawingBoard& board, PictureKind kind) {
    const int s = board.raster().width();
    const auto expected = expectedQuadrants(kind);
    // JPEG is lossy, so each channel may differ by up to 8; every other kind must match exactly.
    const int tolerance = kind == PictureKind::Jpeg ? 8 : 0;
    const std::array<std::pair<int, int>, 4> centres{
        {{s / 4, s / 4}, {3 * s / 4, s / 4}, {s / 4, 3 * s / 4}, {3 * s / 4, 3 * s / 4}}};
    for (std::size_t q = 0; q < 4; ++q) {
        const Color got = board.raster().pixel(centres[q].first, centres[q].second);
        EXPECT_NEAR(redOf(got), redOf(expected[q]), tolerance) << "quadrant " << q;
        EXPECT_NEAR(greenOf(got), greenOf(expected[q]), tolerance) << "quadrant " << q;
        EXPECT_NEAR(blueOf(got), blueOf(expected[q]), tolerance) << "quadrant " << q;
    }
}

TEST_P(FormatMatrix, ConvertsThePictureIntoTheCheckedFormat) {
    const auto [kind, format] = GetParam();
    // 64 × 48 is not square, so every case also covers scaling with different factors on each
    // axis.
    const TestImage image =
        quadrantImage(64, 48, red, green, blue, yellow, keepsTransparency(kind));
    const ByteBuffer bytes = encode(kind, image);
    convert(format, bytes);

    // On failure the text of the unexpected message is printed.
    EXPECT_TRUE(desktop.messages().empty()) << desktop.lastMessage().text.toStdString();
    EXPECT_EQ(window->位图画板1->backgroundPicture(), bytes);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy cursor is put back";

    // Size16 has no 32x32 image, Size32 has no 16x16 image, and Dual has both.
    const bool has16 = format != Format::Size32, has32 = format != Format::Size16;
    // 768 = 16 × 16 × 3 bytes and 3072 = 32 × 32 × 3 bytes, one byte each for blue, green and red.
    EXPECT_EQ(state.pixels16.size(), has16 ? 768u : 0u);
    EXPECT_EQ(state.pixels32.size(), has32 ? 3072u : 0u);
    EXPECT_EQ(window->图标画板1->isVisibleTo(window.get()), has16);
    EXPECT_EQ(window->标签1->isVisibleTo(window.get()), has16);
    EXPECT_EQ(window->图标画板2->isVisibleTo(window.get()), has32);
    EXPECT_EQ(window->标签2->isVisibleTo(window.get()), has32);

    // The pixel rows are the tail of the board's snapshot, and the icon is the template with
    // exactly those rows in it (mask untouched, so fully opaque).
    if (has16) {
        EXPECT_EQ(state.pixels16, snapshotTail(window->图标画板1->snapshot(), 768));
        expectQuadrants(*window->图标画板1, kind);
        expectIconShowsBoard(icon::fillTemplate16(state.pixels16), *window->图标画板1);
    }
    if (has32) {
        EXPECT_EQ(state.pixels32, snapshotTail(window->图标画板2->snapshot(), 3072));
        expectQuadrants(*window->图标画板2, kind);
        expectIconShowsBoard(icon::fillTemplate32(state.pixels32), *window->图标画板2);
    }
    switch (format) {
        case Format::Size16:
            // 894 = 62 header bytes + 768 pixel bytes + 64 mask bytes (16 rows of 4). 3262 = 62 +
            // 3072 + 128 the same way. 4150 = 38 header bytes + (40 + 768 + 64) + (40 + 3072 +
            // 128).
            ASSERT_EQ(state.outputIcon.size(), 894u);
            EXPECT_EQ(state.outputIcon, icon::fillTemplate16(state.pixels16));
            expectIconShowsBoard(state.outputIcon, *window->图标画板1);
            break;
        case Format::Size32:
            ASSERT_EQ(state.outputIcon.size(), 3262u);
            EXPECT_EQ(state.outputIcon, icon::fillTemplate32(state.pixels32));
            expectIconShowsBoard(state.outputIcon, *window->图标画板2);
            break;
        case Format::Dual:
            ASSERT_EQ(state.outputIcon.size(), 4150u);
            EXPECT_EQ(state.outputIcon, icon::fillTemplateDual(state.pixels16, state.pixels32));
            // Both images come from 位图画板1's picture, which 位图画板2 now holds too.
            EXPECT_EQ(window->位图画板2->backgroundPicture(), bytes);
            break;
    }
}

// 6 kinds × 3 formats gives 18 cases.
std::vector<MatrixCase> matrixCases() {
    std::vector<MatrixCase> cases;
    for (PictureKind k : {PictureKind::Bmp, PictureKind::Png, PictureKind::Jpeg, PictureKind::Gif,
                          PictureKind::Ico, PictureKind::Pcx})
        for (Format f : {Format::Size16, Format::Size32, Format::Dual}) cases.push_back({k, f});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryKindEveryFormat, FormatMatrix, ::testing::ValuesIn(matrixCases()),
                         [](const auto& info) {
                             // The name generator joins kind and format with an underscore,
                             // because gtest accepts only letters, digits and underscores in
                             // parameter names.
                             return std::string(kindName(info.param.kind)) + "_" +
                                    formatName(info.param.format);
                         });

// ---- the open dialog -----------------------------------------------------------------------

TEST_F(Conversion, OpenDialogSettingsAndTheFileNameCarriedBetweenDialogs) {
    // Dialogs follow in this order: 0 open chosen, 1 save cancelled, 2 open cancelled, 3 save
    // confirmed, 4 open chosen, 5 open cancelled.
    const QString first = pictureFile("a.bmp", encodeBmp(TestImage(4, 4, red)));
    choose(first);
    // A cancelled save empties the name; a confirmed one leaves the saved icon's path.
    desktop.cancelFileDialog();
    window->保存->click();
    chooseCancelled();
    desktop.confirmFileDialog(path("saved"));
    window->保存->click();
    choose(first);
    chooseCancelled();

    const auto& d = desktop.fileDialogs();
    // The save dialogs are 1 and 3; the rest are open dialogs.
    ASSERT_EQ(d.size(), 6u);
    for (std::size_t i : {0u, 2u, 4u, 5u}) {
        EXPECT_EQ(d[i].kind, desktop::FileDialogComponent::Kind::Open);
        EXPECT_EQ(d[i].filter, QStringLiteral("图像文件|*.bmp;*.jpg;*.gif;*.tif;*.pcx;*.ico;*.cur;"
                                              "*.png|所有文件(*.*)|*.*"));
        EXPECT_TRUE(d[i].defaultExtension.isEmpty());
    }
    EXPECT_TRUE(d[0].fileName.isEmpty()) << "empty before the first choice";
    EXPECT_TRUE(d[2].fileName.isEmpty()) << "the cancelled save emptied it";
    // The confirmed save was given "saved" and the next open dialog starts from "saved.ico".
    EXPECT_EQ(d[4].fileName, path("saved.ico")) << "the confirmed save left its path";
    EXPECT_EQ(d[5].fileName, first) << "the confirmed open left its path";
    // Only the two confirmed opens read the file; the cancelled ones read nothing.
    EXPECT_EQ(desktop.readPaths(), (std::vector<QString>{first, first}))
        << "a cancelled dialog reads nothing";
}

// ---- runConversion's steps -----------------------------------------------------------------

TEST_F(Conversion, CancelBeforeAnyPictureWarnsAndChangesNothing) {
    // With nothing loaded, cancelling gives one OK-only warning. Both boards stay visible and
    // plain, both labels stay hidden, and no icon is made.
    chooseCancelled();
    ASSERT_EQ(desktop.messages().size(), 1u);
    EXPECT_EQ(desktop.lastMessage().text, noPicture);
    EXPECT_EQ(desktop.lastMessage().title, warning);
    EXPECT_EQ(desktop.lastMessage().icon, desktop::MessageIcon::Warning);
    EXPECT_EQ(desktop.lastMessage().buttons, desktop::MessageButtons::Ok);
    EXPECT_TRUE(window->图标画板1->isVisibleTo(window.get()));
    EXPECT_TRUE(window->图标画板2->isVisibleTo(window.get()));
    EXPECT_FALSE(window->标签1->isVisibleTo(window.get()));
    EXPECT_FALSE(window->标签2->isVisibleTo(window.get()));
    EXPECT_TRUE(plain(*window->图标画板1));
    EXPECT_TRUE(plain(*window->图标画板2));
    EXPECT_TRUE(state.outputIcon.empty());
}

// Records the result boards and labels being hidden and shown, in order.
class VisibilityLog : public QObject {
  public:
    // Each of the four widgets reports to this filter; entries use objectName, so the expected
    // strings name the widgets.
    explicit VisibilityLog(ui::MainWindow& w) {
        for (QWidget* widget :
             std::initializer_list<QWidget*>{w.图标画板1, w.图标画板2, w.标签1, w.标签2})
            widget->installEventFilter(this);
    }
    std::vector<std::string> log;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::HideToParent)
            log.push_back("hide " + o->objectName().toStdString());
        if (e->type() == QEvent::ShowToParent)
            log.push_back("show " + o->objectName().toStdString());
        // Returning false passes every event on, so the window behaves as it would without the
        // log.
        return false;
    }
};

TEST_F(Conversion, HidesEverythingFirstThenShowsTheFormatsBoardsAndLabelsInOrder) {
    window->show();
    const ByteBuffer bytes = encodeBmp(TestImage(8, 8, red));
    convert(Format::Size16, bytes);
    // Created after the first conversion, so only the later conversions are recorded.
    VisibilityLog log(*window);
    setFormat(Format::Dual);
    chooseCancelled();  // converts the loaded picture again, now as two sizes
    // Only widgets already shown log a hide: after Size16 just 图标画板1 and 标签1 were visible. Boards
    // are hidden before labels, then each board is shown just before its label.
    EXPECT_EQ(log.log, (std::vector<std::string>{"hide 图标画板1", "hide 标签1", "show 图标画板1",
                                                 "show 标签1", "show 图标画板2", "show 标签2"}));
    log.log.clear();
    setFormat(Format::Size32);
    chooseCancelled();
    // After Dual all four are visible, so all four are hidden before 32x32's pair is shown.
    EXPECT_EQ(log.log, (std::vector<std::string>{"hide 图标画板1", "hide 图标画板2", "hide 标签1",
                                                 "hide 标签2", "show 图标画板2", "show 标签2"}));
}

TEST_F(Conversion, AWidePictureIsSqueezedOverTheWholeBoard) {
    // 100 x 50: left half red, right half blue; nothing is letterboxed.
    TestImage image(100, 50, red);
    image.fill(50, 0, 100, 50, blue);
    convert(Format::Size16, encodeBmp(image));
    // 100 × 50 is stretched to 16 × 16: the 50 red columns map to columns 0 to 7 and the blue ones
    // to 8 to 15 on every row.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(window->图标画板1->raster().pixel(x, y), shown(x < 8 ? red : blue))
                << x << "," << y;
}

TEST_F(Conversion, PixelRowsAreStoredBottomUpInBlueGreenRed) {
    TestImage image(16, 16, green);
    image.at(0, 0) = 0xFF102030;   // top-left
    image.at(0, 15) = 0xFF405060;  // bottom-left
    convert(Format::Size16, encodeBmp(image));
    ASSERT_EQ(state.pixels16.size(), 768u);
    // 0xFF102030 has red 0x10, green 0x20 and blue 0x30, stored as 30 20 10. The top row is stored
    // last, at 15 rows × 48 bytes = 720.
    EXPECT_EQ((ByteBuffer{state.pixels16[720], state.pixels16[721], state.pixels16[722]}),
              (ByteBuffer{0x30, 0x20, 0x10}));
    // The bottom row comes first, so bottom-left is at index 0.
    EXPECT_EQ((ByteBuffer{state.pixels16[0], state.pixels16[1], state.pixels16[2]}),
              (ByteBuffer{0x60, 0x50, 0x40}));
    // In the file the top-left pixel of the 16x16 image sits at 62 + 720.
    EXPECT_EQ(state.outputIcon[782], 0x30);
}

TEST_F(Conversion, TwoSizeFileOffsetsOfTheTopLeftPixels) {
    TestImage image(32, 32, green);
    // A 2 × 2 block shrinks to the single top-left pixel of the 16x16 image and stays 2 × 2 in the
    // 32x32 one, so both top-left pixels carry this colour.
    image.fill(0, 0, 2, 2, 0xFF112233);
    convert(Format::Dual, encodeBmp(image));
    ASSERT_EQ(state.outputIcon.size(), 4150u);
    // The 16x16 image starts at 38 + 40 = 78, and its top row at 78 + 720 = 798.
    EXPECT_EQ((ByteBuffer(state.outputIcon.begin() + 798, state.outputIcon.begin() + 801)),
              (ByteBuffer{0x33, 0x22, 0x11}));
    // The 32x32 image starts at 38 + 872 + 40 = 950, and its top row at 950 + 31 × 96 = 3926.
    EXPECT_EQ((ByteBuffer(state.outputIcon.begin() + 3926, state.outputIcon.begin() + 3929)),
              (ByteBuffer{0x33, 0x22, 0x11}));
}

TEST_F(Conversion, ChangingTheFormatAloneChangesNothingUntilTheNextSelection) {
    const TestImage a = quadrantImage(32, 32, red, green, blue, yellow);
    convert(Format::Size16, encodeBmp(a));
    const ByteBuffer pixels16 = state.pixels16;
    const ByteBuffer icon16 = state.outputIcon;

    setFormat(Format::Size32);
    // setFormat alone leaves the icon as the last conversion made it.
    EXPECT_EQ(state.outputIcon, icon16);

    // Cancelling with a picture loaded converts that picture again in the newly checked format.
    chooseCancelled();
    EXPECT_TRUE(desktop.messages().empty());
    EXPECT_FALSE(window->图标画板1->isVisibleTo(window.get()));
    EXPECT_FALSE(window->标签1->isVisibleTo(window.get()));
    EXPECT_TRUE(window->图标画板2->isVisibleTo(window.get()));
    EXPECT_TRUE(window->标签2->isVisibleTo(window.get()));
    EXPECT_EQ(state.outputIcon.size(), 3262u);
    // A Size32 conversion does not clear the earlier 16x16 rows.
    EXPECT_EQ(state.pixels16, pixels16) << "the 16x16 rows of the earlier conversion stay";
    expectQuadrants(*window->图标画板2, PictureKind::Bmp);
}

TEST_F(Conversion, TwoSizesTakeBothImagesFromThePictureOnTheFirstPreview) {
    // B converted as two sizes leaves B on 位图画板2; A converted as 16x16 replaces only
    // 位图画板1. Converting again as two sizes must not mix B's 32x32 image with A's 16x16 one.
    const ByteBuffer a = encodeBmp(quadrantImage(32, 32, red, green, blue, yellow));
    const ByteBuffer b = encodeBmp(TestImage(32, 32, 0xFF808080));
    convert(Format::Dual, b, "b.bmp");
    convert(Format::Size16, a, "a.bmp");
    EXPECT_EQ(window->位图画板2->backgroundPicture(), b);

    setFormat(Format::Dual);
    chooseCancelled();
    EXPECT_TRUE(desktop.messages().empty());
    EXPECT_EQ(window->位图画板2->backgroundPicture(), a);
    expectQuadrants(*window->图标画板1, PictureKind::Bmp);
    expectQuadrants(*window->图标画板2, PictureKind::Bmp);
    // The expected icon comes straight from the conversion library applied to A's bytes.
    const auto expected =
        convert::convertPicture(*convert::decodeForConversion(a).picture, convert::IconSizes::Dual);
    EXPECT_EQ(state.outputIcon, expected.icon);
}

TEST_F(Conversion, TwoSizesAfterASingleSizeWithNothingOnTheSecondPreview) {
    const ByteBuffer a = encodeBmp(quadrantImage(32, 32, red, green, blue, yellow));
    convert(Format::Size16, a);
    // A single-size conversion puts nothing on 位图画板2 when it started empty.
    EXPECT_TRUE(window->位图画板2->backgroundPicture().empty());
    setFormat(Format::Dual);
    chooseCancelled();
    EXPECT_FALSE(plain(*window->图标画板2)) << "the 32x32 image is A's, not an empty board";
    expectQuadrants(*window->图标画板2, PictureKind::Bmp);
}

TEST_F(Conversion, TransparentIconPixelsKeepWhatTheResultBoardShowed) {
    convert(Format::Size16, encodeBmp(TestImage(16, 16, 0xFF204060)), "solid.bmp");
    const TestImage withHole = quadrantImage(16, 16, red, green, blue, yellow, true);
    convert(Format::Size16, encodeIco(withHole), "hole.ico");
    // The hole at (12,12) keeps the solid colour the earlier conversion left, while the opaque
    // top-left quadrant is red.
    EXPECT_EQ(window->图标画板1->raster().pixel(12, 12), shown(0xFF204060));
    EXPECT_EQ(window->图标画板1->raster().pixel(4, 4), shown(red));

    // After 清除, the same hole shows the theme background instead.
    window->清除->click();
    convert(Format::Size16, encodeIco(withHole), "hole2.ico");
    EXPECT_EQ(window->图标画板1->raster().pixel(12, 12), themeBackColor);
}

TEST_F(Conversion, TheKindIsToldFromTheBytesNotTheName) {
    // PNG bytes under a .bmp name still convert without a warning.
    convert(Format::Size32, encodePng(TestImage(8, 8, blue)), "looks-like.bmp");
    EXPECT_TRUE(desktop.messages().empty());
    EXPECT_EQ(window->图标画板2->raster().pixel(16, 16), shown(blue));
}

// An SVG (picked through "所有文件(*.*)") converts like any picture: drawn by the decoder, its
// transparent parts leave the board as it was.
TEST_F(Conversion, AnSvgPictureConverts) {
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\">"
        "<rect width=\"16\" height=\"32\" fill=\"#ff0000\"/>"
        "<rect x=\"16\" width=\"16\" height=\"32\" fill=\"#0000ff\"/></svg>";
    // Left half red, right half blue; it is sampled at (4,16) and (28,16).
    convert(Format::Size32, ByteBuffer(svg.begin(), svg.end()), "logo.svg");
    EXPECT_TRUE(desktop.messages().empty());
    ASSERT_EQ(state.outputIcon.size(), icon::template32Size);
    EXPECT_EQ(window->图标画板2->raster().pixel(4, 16), shown(red));
    EXPECT_EQ(window->图标画板2->raster().pixel(28, 16), shown(blue));
}

// ---- pictures that cannot be used ------------------------------------------------------------

struct Unusable {
    const char* name;
    ByteBuffer bytes;
    QString message;
};

void PrintTo(const Unusable& c, std::ostream* os) {
    *os << c.name;
}

class UnusablePicture : public MainWindowFixture, public ::testing::WithParamInterface<Unusable> {};

// Bytes 18 to 21 are the width field, written little-endian as 0x00011170 = 70,000.
ByteBuffer hugeBmpHeader() {
    // A header declaring 70,000 x 1 pixels: beyond the decoder's limits.
    ByteBuffer b = encodeBmp(TestImage(1, 1, red));
    b[18] = 0x70;
    b[19] = 0x11;
    b[20] = 0x01;
    b[21] = 0x00;
    return b;
}

TEST_P(UnusablePicture, WarnsAndKeepsTheEarlierIcon) {
    const Unusable& c = GetParam();
    window->show();
    const ByteBuffer good = encodeBmp(quadrantImage(32, 32, red, green, blue, yellow));
    // A Size16 result gives the earlier state that a failed Dual conversion must leave as it was.
    convert(Format::Size16, good, "good.bmp");
    const ProgramState before = state;
    const auto board1 = boardPixels(*window->图标画板1);
    const auto board2 = boardPixels(*window->图标画板2);

    convert(Format::Dual, c.bytes, c.name);
    ASSERT_EQ(desktop.messages().size(), 1u);
    EXPECT_EQ(desktop.lastMessage().text, c.message);
    EXPECT_EQ(desktop.lastMessage().title, warning);
    EXPECT_EQ(desktop.lastMessage().icon, desktop::MessageIcon::Warning);
    EXPECT_EQ(state.outputIcon, before.outputIcon);
    EXPECT_EQ(state.pixels16, before.pixels16);
    EXPECT_EQ(state.pixels32, before.pixels32);
    EXPECT_EQ(boardPixels(*window->图标画板1), board1);
    EXPECT_EQ(boardPixels(*window->图标画板2), board2);
    // The Size16 layout stays: 16x16 board and label shown, 32x32 pair hidden, even though Dual
    // was checked.
    EXPECT_TRUE(window->图标画板1->isVisibleTo(window.get()));
    EXPECT_TRUE(window->标签1->isVisibleTo(window.get()));
    EXPECT_FALSE(window->图标画板2->isVisibleTo(window.get()));
    EXPECT_FALSE(window->标签2->isVisibleTo(window.get()));

    // The preview drops bytes it cannot show once it repaints; the loaded picture is then gone.
    window->位图画板1->grab();
    EXPECT_TRUE(window->位图画板1->backgroundPicture().empty());
    chooseCancelled();
    EXPECT_EQ(desktop.lastMessage().text, noPicture);
    EXPECT_EQ(state.outputIcon, before.outputIcon) << "the earlier icon can still be saved";
}

// The empty file is reported as no picture rather than as not a picture.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnusablePicture,
    ::testing::Values(Unusable{"text", ByteBuffer{'h', 'e', 'l', 'l', 'o', '\n'}, notAPicture},
                      Unusable{"tiff", ByteBuffer{'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0}, notAPicture},
                      Unusable{"truncated_png",
                               ByteBuffer{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0},
                               notAPicture},
                      Unusable{"too_large", hugeBmpHeader(), tooLarge},
                      Unusable{"empty", ByteBuffer{}, noPicture}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Conversion, NotAPictureOnAFreshWindowLeavesItFresh) {
    // On a fresh window there is no earlier icon, so everything stays empty and plain.
    convert(Format::Size32, ByteBuffer{'x', 'y', 'z'});
    EXPECT_EQ(desktop.lastMessage().text, notAPicture);
    EXPECT_TRUE(state.outputIcon.empty());
    EXPECT_TRUE(state.pixels32.empty());
    EXPECT_TRUE(plain(*window->图标画板2));
    EXPECT_FALSE(window->标签2->isVisibleTo(window.get()));
}

TEST_F(Conversion, AnUnreadableFileBlanksThePreviewAndKeepsTheIcon) {
    const ByteBuffer good = encodeBmp(TestImage(8, 8, red));
    convert(Format::Size32, good);
    const ByteBuffer icon = state.outputIcon;
    // The next read fails, so the warning is the no-picture one. The preview is emptied while the
    // earlier icon and its label stay.
    desktop.failNextRead();
    choose(pictureFile("unreadable.bmp", good));
    EXPECT_EQ(desktop.lastMessage().text, noPicture);
    EXPECT_TRUE(window->位图画板1->backgroundPicture().empty());
    EXPECT_EQ(state.outputIcon, icon);
    EXPECT_TRUE(window->标签2->isVisibleTo(window.get()));
}

// ---- files that cannot be read, and running out of memory ----------------------------------

// What a failed choice must leave as it was: the icon, its pixel rows, the result boards and
// which of them and their labels show.
struct Unchanged {
    // Visibility is taken with isHidden, each widget's own flag, so the check does not depend on
    // whether the window itself is shown.
    Unchanged(const ProgramState& state, const ui::MainWindow& w)
        : outputIcon(state.outputIcon),
          pixels16(state.pixels16),
          pixels32(state.pixels32),
          board16(boardPixels(*w.图标画板1)),
          board32(boardPixels(*w.图标画板2)),
          shown{!w.图标画板1->isHidden(), !w.图标画板2->isHidden(), !w.标签1->isHidden(),
                !w.标签2->isHidden()} {}
    void expectSame(const ProgramState& state, const ui::MainWindow& w) const {
        EXPECT_EQ(state.outputIcon, outputIcon);
        EXPECT_EQ(state.pixels16, pixels16);
        EXPECT_EQ(state.pixels32, pixels32);
        EXPECT_EQ(boardPixels(*w.图标画板1), board16);
        EXPECT_EQ(boardPixels(*w.图标画板2), board32);
        EXPECT_EQ((std::array<bool, 4>{!w.图标画板1->isHidden(), !w.图标画板2->isHidden(),
                                       !w.标签1->isHidden(), !w.标签2->isHidden()}),
                  shown);
    }
    ByteBuffer outputIcon, pixels16, pixels32;
    std::vector<Color> board16, board32;
    std::array<bool, 4> shown;
};

struct BadChoice {
    const char* name;
    // Makes the thing to choose in the folder (or queues a failing read) and returns its path.
    std::function<QString(const QTemporaryDir& dir, ScriptedDesktop& desktop)> make;
    QString message;
    bool previewsEmptied;  // otherwise they keep the picture loaded before
};

void PrintTo(const BadChoice& c, std::ostream* os) {
    *os << c.name;
}

class BadChoiceTest : public MainWindowFixture, public ::testing::WithParamInterface<BadChoice> {};

TEST_P(BadChoiceTest, WarnsOnceAndKeepsTheIcon) {
    const BadChoice& c = GetParam();
    window->show();
    convert(Format::Dual, encodeBmp(quadrantImage(32, 32, red, green, blue, yellow)), "a.bmp");
    ASSERT_TRUE(desktop.messages().empty());
    // Pointer comparison below checks that the same buffer is kept, not merely equal bytes.
    const convert::SharedBytes a = window->位图画板1->sharedBackgroundPicture();
    ASSERT_TRUE(a);
    const Unchanged before(state, *window);

    const QString bad = c.make(dir, desktop);
    choose(bad);
    ASSERT_EQ(desktop.messages().size(), 1u);
    EXPECT_EQ(desktop.lastMessage().text, c.message);
    EXPECT_EQ(desktop.lastMessage().title, warning);
    EXPECT_EQ(desktop.lastMessage().icon, desktop::MessageIcon::Warning);
    EXPECT_EQ(desktop.lastMessage().buttons, desktop::MessageButtons::Ok);
    before.expectSame(state, *window);
    // Emptied cases clear both previews; the others keep exactly the buffer of a.bmp.
    for (const widgets::DrawingBoard* preview : {window->位图画板1, window->位图画板2}) {
        if (c.previewsEmptied)
            EXPECT_TRUE(preview->backgroundPicture().empty());
        else
            EXPECT_EQ(preview->sharedBackgroundPicture(), a) << "the loaded picture stays";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadChoiceTest,
    ::testing::Values(
        // Just over the read limit; sparse, so it costs no disk and is never read.
        BadChoice{"over_the_read_limit",
                  [](const QTemporaryDir& d, ScriptedDesktop&) {
                      QFile file(d.filePath("big.bmp"));
                      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                      // One byte over the read limit.
                      EXPECT_TRUE(file.resize(static_cast<qint64>(convert::maxReadSize + 1)));
                      return file.fileName();
                  },
                  tooLarge, false},
        // The reader's other way to say it: the buffer could not be allocated.
        BadChoice{"no_memory_for_the_file",
                  [](const QTemporaryDir& d, ScriptedDesktop& desktop) {
                      // TooLarge from the reader gives the same message as an oversized file, and
                      // the previews keep a.
                      desktop.failNextRead(convert::ReadStatus::TooLarge);
                      writeTestFile(d.filePath("p.bmp"), encodeBmp(TestImage(4, 4, red)));
                      return d.filePath("p.bmp");
                  },
                  tooLarge, false},
        BadChoice{"folder",
                  [](const QTemporaryDir& d, ScriptedDesktop&) {
                      // A folder named like a picture; choosing it gives no picture and empties
                      // the previews.
                      EXPECT_TRUE(QDir().mkdir(d.filePath("folder.bmp")));
                      return d.filePath("folder.bmp");
                  },
                  noPicture, true},
        BadChoice{
            "dev_null",
            [](const QTemporaryDir&, ScriptedDesktop&) { return QStringLiteral("/dev/null"); },
            noPicture, true},
        BadChoice{
            "dev_zero",
            [](const QTemporaryDir&, ScriptedDesktop&) { return QStringLiteral("/dev/zero"); },
            noPicture, true},
        BadChoice{"unreadable",
                  [](const QTemporaryDir& d, ScriptedDesktop& desktop) {
                      // An unreadable status gives no picture and empties the previews, unlike
                      // TooLarge.
                      desktop.failNextRead(convert::ReadStatus::Unreadable);
                      writeTestFile(d.filePath("p.bmp"), encodeBmp(TestImage(4, 4, red)));
                      return d.filePath("p.bmp");
                  },
                  noPicture, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct OutOfMemoryCase {
    Format format;
    const char* step;        // where the allocation fails
    bool lengthError;        // std::length_error instead of std::bad_alloc
    bool cancelled = false;  // the loaded picture converted again instead of a new one
};

void PrintTo(const OutOfMemoryCase& c, std::ostream* os) {
    *os << formatName(c.format) << " " << c.step << (c.lengthError ? " length_error" : "")
        << (c.cancelled ? " cancelled" : "");
}

class OutOfMemory : public MainWindowFixture,
                    public ::testing::WithParamInterface<OutOfMemoryCase> {};

TEST_P(OutOfMemory, IsReportedAsTooLargeAndChangesNothing) {
    const OutOfMemoryCase& c = GetParam();
    window->show();
    convert(Format::Dual, encodeBmp(quadrantImage(32, 32, red, green, blue, yellow)), "a.bmp");
    const convert::SharedBytes a = window->位图画板1->sharedBackgroundPicture();
    const Unchanged before(state, *window);

    bool thrown = false;
    // The hook is called with a step name as the conversion goes on. It throws once at the named
    // step; thrown stops it throwing again on later calls.
    window->conversionStepForTesting = [&](std::string_view step) {
        if (step != c.step || thrown) return;
        thrown = true;
        // Both exception types must end up as the too-large warning.
        if (c.lengthError) throw std::length_error("vector");
        throw std::bad_alloc();
    };
    setFormat(c.format);
    if (c.cancelled)
        chooseCancelled();
    else
        choose(pictureFile("b.bmp", encodeBmp(TestImage(40, 40, 0xFF336699))));
    // Fails if the named step is never reached on this path, which would otherwise let the test
    // pass without any throw.
    ASSERT_TRUE(thrown) << "the conversion never reached " << c.step;
    ASSERT_EQ(desktop.messages().size(), 1u);
    EXPECT_EQ(desktop.lastMessage().text, tooLarge);
    EXPECT_EQ(desktop.lastMessage().title, warning);
    EXPECT_EQ(desktop.lastMessage().icon, desktop::MessageIcon::Warning);
    before.expectSame(state, *window);
    // Even when b.bmp was read, both previews end up holding a's buffer.
    EXPECT_EQ(window->位图画板1->sharedBackgroundPicture(), a) << "the picture chosen before";
    EXPECT_EQ(window->位图画板2->sharedBackgroundPicture(), a);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy cursor is put back";

    // Nothing is stuck: the loaded picture converts again.
    window->conversionStepForTesting = nullptr;
    setFormat(Format::Dual);
    chooseCancelled();
    EXPECT_EQ(desktop.messages().size(), 1u);
    before.expectSame(state, *window);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, OutOfMemory,
    ::testing::Values(OutOfMemoryCase{Format::Size16, "decoded", false},
                      OutOfMemoryCase{Format::Size16, "16x16 drawn", true},
                      OutOfMemoryCase{Format::Size32, "decoded", true},
                      OutOfMemoryCase{Format::Size32, "32x32 drawn", false},
                      OutOfMemoryCase{Format::Dual, "decoded", false},
                      OutOfMemoryCase{Format::Dual, "16x16 drawn", false},
                      OutOfMemoryCase{Format::Dual, "32x32 drawn", true},
                      OutOfMemoryCase{Format::Dual, "32x32 drawn", false, true},
                      OutOfMemoryCase{Format::Size16, "16x16 drawn", false, true}),
    [](const auto& info) {
        // Spaces become underscores, giving names such as Dual_32x32_drawn_bad_alloc_cancelled.
        std::string step = info.param.step;
        for (char& ch : step)
            if (ch == ' ') ch = '_';
        return std::string(formatName(info.param.format)) + "_" + step +
               (info.param.lengthError ? "_length_error" : "_bad_alloc") +
               (info.param.cancelled ? "_cancelled" : "");
    });

// ---- the picture is held once ------------------------------------------------------------------

TEST_F(Conversion, ThePreviewsAndTheirImagesShareTheOneBufferTheReadMade) {
    window->show();
    const ByteBuffer bytes = encodePng(quadrantImage(300, 200, red, green, blue, yellow));
    convert(Format::Dual, bytes);
    // The buffer the scripted read produced, compared by pointer below.
    convert::SharedBytes read = desktop.lastReadBytes();
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, bytes);
    // Repainted, each preview hands the bytes to its image, which decodes them.
    window->位图画板1->grab();
    window->位图画板2->grab();
    for (const widgets::DrawingBoard* preview : {window->位图画板1, window->位图画板2}) {
        EXPECT_EQ(preview->sharedBackgroundPicture(), read) << "a board took a copy";
        EXPECT_EQ(preview->raster().sharedBackgroundPicture(), read) << "an image took a copy";
        // The same data address shows the bytes were not copied.
        EXPECT_EQ(preview->backgroundPicture().data(), read->data());
    }

    // A single size leaves 位图画板2 as it was; two sizes again hand it 位图画板1's buffer.
    convert(Format::Size16, encodeBmp(TestImage(8, 8, blue)), "other.bmp");
    const convert::SharedBytes second = desktop.lastReadBytes();
    EXPECT_EQ(window->位图画板1->sharedBackgroundPicture(), second);
    EXPECT_EQ(window->位图画板2->sharedBackgroundPicture(), read);
    setFormat(Format::Dual);
    chooseCancelled();
    // Dual again hands 位图画板2 the buffer 位图画板1 holds.
    EXPECT_EQ(window->位图画板2->sharedBackgroundPicture(), second);

    // Once both previews have repainted, nothing holds the first picture any more.
    const std::weak_ptr<const ByteBuffer> first = read;
    read.reset();
    window->位图画板1->grab();
    window->位图画板2->grab();
    EXPECT_TRUE(first.expired()) << "something still holds the first picture's bytes";
}

}  // namespace
}  // namespace icogen::test::mainwin
