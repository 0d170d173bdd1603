// The main window's desktop habits: dropping a picture file on it, pasting a picture, and the
// Ctrl+O / Ctrl+S / Ctrl+V keys, driven through the real window and the scripted Desktop.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <memory>

#include "ui/main_window_fixture.h"

namespace icogen::test::mainwin {
namespace {

// Opaque 0xAARRGGBB pixels for the test pictures; shown() turns them into the board's own colour
// order before any pixel is compared.
constexpr std::uint32_t red = 0xFFFF0000, blue = 0xFF0000FF;
// The warning is compared whole with the text the scripted desktop recorded, so any change to the
// window's wording has to be made here as well.
const QString notAPicture = QStringLiteral("不是本程序能读取的图像文件！");

// Adds drag, drop, paste-key and remembered-name helpers to the fixture's window, all of which go
// through the real event handlers.
class Habits : public MainWindowFixture {
  protected:
    // The events only hold a pointer to the mime data, so the caller keeps the returned object
    // alive for as long as the drag and drop events it feeds.
    static std::unique_ptr<QMimeData> urls(const QList<QUrl>& list) {
        auto data = std::make_unique<QMimeData>();
        data->setUrls(list);
        return data;
    }
    static QUrl local(const QString& file) { return QUrl::fromLocalFile(file); }

    // Whether the window accepts the drag as it enters, and what the drop then does.
    bool drag(const QMimeData& data) {
        // The point lies inside the window's 330 x 222 area, and a copy is the proposed action.
        QDragEnterEvent enter(QPoint(60, 60), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        // sendEvent delivers the event at once, so by the time it returns isAccepted() holds what
        // the window's drag-enter handling decided.
        QApplication::sendEvent(window.get(), &enter);
        return enter.isAccepted();
    }
    // A drop comes after the drag entered, as it does from a file manager.
    void drop(const QMimeData& data) {
        // The acceptance result is ignored here, so refused data can still be dropped to show that
        // the drop itself does nothing either.
        drag(data);
        QDropEvent event(QPointF(60, 60), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &event);
    }
    // The file name the next open dialog starts from (the dialog is cancelled).
    QString rememberedName() {
        // A cancelled dialog is still recorded with the settings it opened with, so the last
        // record's fileName is the name the window would offer next. Queuing the cancel answer
        // also keeps TearDown's allAnswersUsed check true.
        chooseCancelled();
        return desktop.fileDialogs().back().fileName;
    }
    // The window is shown and 编辑 is focused first, so the Ctrl combination reaches a visible
    // window through a focused control, as it does when a user presses it.
    void ctrl(Qt::Key key) {
        window->show();
        window->编辑->setFocus();
        QTest::keyClick(window->编辑, key, Qt::ControlModifier);
    }
};

// Dropping a file gives exactly what choosing it in the dialog gives, in every format.
TEST_F(Habits, DroppingAFileIsChoosingIt) {
    // Each format compares the dialog route against the drop route, each on its own fresh window.
    for (Format f : {Format::Size16, Format::Size32, Format::Dual}) {
        SCOPED_TRACE(formatName(f));
        // Calling SetUp again replaces the state and the window, but dir and desktop are kept, so
        // the picture file survives while the desktop's records keep piling up.
        SetUp();
        const QString file =
            pictureFile("q.bmp", encodeBmp(quadrantImage(8, 8, red, blue, blue, red)));
        setFormat(f);
        choose(file);
        // The icon made through the dialog is kept as the reference for the drop.
        const ByteBuffer chosenIcon = state.outputIcon;
        ASSERT_FALSE(chosenIcon.empty());

        SetUp();
        // Clearing the records means readPaths below lists only the read that the drop caused.
        desktop.clearRecords();
        setFormat(f);
        const auto data = urls({local(file)});
        EXPECT_TRUE(drag(*data));
        drop(*data);
        EXPECT_EQ(desktop.readPaths(), (std::vector<QString>{file}));
        EXPECT_EQ(state.outputIcon, chosenIcon);
        // The preview board must hold exactly the bytes read from the file.
        EXPECT_EQ(window->位图画板1->sharedBackgroundPicture(), desktop.lastReadBytes());
        // 图标画板2 shows for Size32 and Dual and stays hidden for Size16.
        EXPECT_EQ(window->图标画板2->isVisibleTo(window.get()), f != Format::Size16);
        EXPECT_EQ(rememberedName(), file) << "the dropped file becomes the remembered name";
    }
}

// Pixel (16,16) of the 32 x 32 board is red only if the first, red file was converted rather than
// the blue one.
TEST_F(Habits, OfSeveralDroppedFilesTheFirstIsTaken) {
    const QString first = pictureFile("first.bmp", encodeBmp(TestImage(4, 4, red)));
    const QString second = pictureFile("second.bmp", encodeBmp(TestImage(4, 4, blue)));
    const auto data = urls({local(first), local(second)});
    ASSERT_TRUE(drag(*data));
    drop(*data);
    EXPECT_EQ(desktop.readPaths(), (std::vector<QString>{first}));
    EXPECT_EQ(window->图标画板2->raster().pixel(16, 16), shown(red));
}

TEST_F(Habits, ADroppedNonPictureGetsTheSameWarningAsAChosenOne) {
    // Three text bytes in a .txt file, which the window cannot read as a picture.
    const QString file = pictureFile("notes.txt", ByteBuffer{'h', 'i', '\n'});
    drop(*urls({local(file)}));
    ASSERT_EQ(desktop.messages().size(), 1u);
    EXPECT_EQ(desktop.lastMessage().text, notAPicture);
    EXPECT_TRUE(state.outputIcon.empty());
}

// Three payloads: a remote address alone, a remote address followed by a local file, and plain
// text that merely holds a path.
TEST_F(Habits, ARemoteAddressOrNoAddressIsRefused) {
    const QString file = pictureFile("a.bmp", encodeBmp(TestImage(4, 4, red)));
    std::vector<std::unique_ptr<QMimeData>> refused;
    refused.push_back(urls({QUrl(QStringLiteral("https://example.invalid/a.png"))}));
    // Mixed data is refused as a whole; the local file after the remote address is not picked out.
    refused.push_back(urls({QUrl(QStringLiteral("https://example.invalid/a.png")), local(file)}));
    refused.push_back(std::make_unique<QMimeData>());
    refused.back()->setText(file);
    for (const auto& data : refused) {
        // Each payload is refused when the drag enters, and dropping it anyway reads nothing and
        // shows no message.
        EXPECT_FALSE(drag(*data));
        drop(*data);
    }
    EXPECT_TRUE(desktop.readPaths().empty());
    EXPECT_TRUE(desktop.messages().empty());
    EXPECT_TRUE(state.outputIcon.empty());
}

TEST_F(Habits, PastingImageDataTakesItAsAPictureAndKeepsTheRememberedName) {
    const QString earlier = pictureFile("earlier.bmp", encodeBmp(TestImage(4, 4, blue)));
    // Choosing a file first sets the remembered name and makes the one file read the test expects
    // below.
    choose(earlier);
    QImage image(6, 6, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    auto data = std::make_unique<QMimeData>();
    data->setImageData(image);
    desktop.setClipboard(std::move(data));
    ctrl(Qt::Key_V);
    EXPECT_EQ(desktop.readPaths().size(), 1u) << "pasted image data reads no file";
    // A pasted image has no file bytes, so the preview holds it encoded as PNG, recognised by its
    // signature's first four bytes.
    const ByteBuffer& preview = window->位图画板1->backgroundPicture();
    // Guards the slice of the first four bytes on the next line.
    ASSERT_GE(preview.size(), 8u);
    EXPECT_EQ(ByteBuffer(preview.begin(), preview.begin() + 4), (ByteBuffer{0x89, 'P', 'N', 'G'}));
    EXPECT_EQ(window->图标画板2->raster().pixel(16, 16), shown(red));
    EXPECT_TRUE(desktop.messages().empty());
    EXPECT_EQ(rememberedName(), earlier);
}

TEST_F(Habits, PastingACopiedFileTakesThatFile) {
    const QString file = pictureFile("copied.bmp", encodeBmp(TestImage(4, 4, red)));
    auto data = urls({local(file)});
    // When the clipboard holds both a file URL and image data, the file is the one taken.
    data->setImageData(QImage(2, 2, QImage::Format_RGB32));  // the file wins
    desktop.setClipboard(std::move(data));
    ctrl(Qt::Key_V);
    EXPECT_EQ(desktop.readPaths(), (std::vector<QString>{file}));
    EXPECT_EQ(window->图标画板2->raster().pixel(16, 16), shown(red));
    EXPECT_EQ(rememberedName(), file);
}

TEST_F(Habits, PastingNothingUsableDoesNothing) {
    auto text = std::make_unique<QMimeData>();
    text->setText(QStringLiteral("hello"));
    desktop.setClipboard(std::move(text));
    ctrl(Qt::Key_V);
    // An empty clipboard is the second case; it must not raise the no-picture warning either.
    desktop.setClipboard(nullptr);
    ctrl(Qt::Key_V);
    desktop.setClipboard(urls({QUrl(QStringLiteral("https://example.invalid/a.png"))}));
    ctrl(Qt::Key_V);
    EXPECT_TRUE(desktop.readPaths().empty());
    EXPECT_TRUE(desktop.messages().empty()) << "not even the no-picture warning";
    EXPECT_TRUE(state.outputIcon.empty());
}

TEST_F(Habits, CtrlOChoosesAPictureAndCtrlSSaves) {
    const QString file = pictureFile("a.bmp", encodeBmp(TestImage(4, 4, red)));
    desktop.confirmFileDialog(file);
    // Ctrl+O consumes the confirm answer queued just above, just as clicking 选择图片 would.
    ctrl(Qt::Key_O);
    EXPECT_EQ(desktop.readPaths(), (std::vector<QString>{file}));
    ASSERT_FALSE(state.outputIcon.empty());

    desktop.confirmFileDialog(path("out"));
    ctrl(Qt::Key_S);
    // The second dialog recorded is Ctrl+S's save dialog, answered with "out"; what gets written
    // is out.ico, so the extension is added to a bare name.
    ASSERT_EQ(desktop.fileDialogs().size(), 2u);
    EXPECT_EQ(desktop.fileDialogs()[1].kind, desktop::FileDialogComponent::Kind::Save);
    EXPECT_EQ(desktop.writtenPaths(), (std::vector<QString>{path("out.ico")}));
    // Using the keys must not have turned any push button into the default button.
    for (QPushButton* b : window->findChildren<QPushButton*>()) EXPECT_FALSE(b->isDefault());
}

}  // namespace
}  // namespace icogen::test::mainwin
