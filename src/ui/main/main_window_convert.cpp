// Picking a picture and converting it into the checked format.
//
// The preview board 位图画板1 holds the picture file's bytes; every conversion starts again from
// those bytes, decodes them once and hands the picture to the conversion icogen-convert runs
// too, with the result boards' rasters to draw on: the picture is drawn stretched over the whole
// board and the board's rows are the icon's pixel rows.
//
// The file's bytes are read once and shared, never copied: the preview boards, their decoded
// previews and the conversion all look at the one buffer the read made. A conversion draws on
// copies of the result boards and changes the boards and the program state only once everything
// has worked, so running out of memory on the way can change nothing.
#include <QLabel>
#include <array>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>

#include "convert/icon_conversion.h"
#include "ui/main/main_window.h"
#include "widgets/ui_helpers.h"

namespace icogen::ui {
namespace {

const QString openFilter =
    QStringLiteral("图像文件|*.bmp;*.jpg;*.gif;*.tif;*.pcx;*.ico;*.cur;*.png|所有文件(*.*)|*.*");
const QString noPictureText = QStringLiteral("你还未载入图像文件！");
const QString tooLargeText = QStringLiteral("图像太大，无法读取！");
const QString notAPictureText = QStringLiteral("不是本程序能读取的图像文件！");

}  // namespace

void MainWindow::selectPicture() {
    // The file name stays as the last open or save left it, so the dialog opens there.
    通用对话框1.filter = openFilter;
    通用对话框1.kind = desktop::FileDialogComponent::Kind::Open;
    通用对话框1.defaultExtension.clear();

    if (checkedFormat() == IconFormat::None) return;

    if (!desktop_.showFileDialog(this, 通用对话框1)) {
        // A cancelled dialog converts the loaded picture again, into the format checked now.
        takePicture(std::nullopt);
        return;
    }
    convert::ReadResult read;
    {
        desktop::BusyCursor busy;
        read = desktop_.readWholeFile(通用对话框1.fileName);
    }
    takePicture(std::move(read));
}

void MainWindow::loadPicture(const QString& path) {
    if (checkedFormat() == IconFormat::None) return;
    // As if the file had been chosen in the dialog: the next dialog opens there.
    通用对话框1.fileName = path;
    convert::ReadResult read;
    {
        desktop::BusyCursor busy;
        read = desktop_.readWholeFile(path);
    }
    takePicture(std::move(read));
}

void MainWindow::loadPictureBytes(ByteBuffer bytes) {
    if (checkedFormat() == IconFormat::None) return;
    convert::ReadResult read;
    read.status = convert::ReadStatus::Ok;
    if (!bytes.empty()) read.bytes = std::make_shared<const ByteBuffer>(std::move(bytes));
    takePicture(std::move(read));
}

void MainWindow::takePicture(std::optional<convert::ReadResult> read) {
    const IconFormat format = checkedFormat();

    // Everything a conversion may change, as it is now, to put back when memory runs out. The
    // pictures are shared buffers and the rest is small: keeping them costs no allocation.
    const convert::SharedBytes preview1 = 位图画板1->sharedBackgroundPicture();
    const convert::SharedBytes preview2 = 位图画板2->sharedBackgroundPicture();
    const std::array<QWidget*, 4> results{图标画板1, 图标画板2, 标签1, 标签2};
    std::array<bool, 4> hidden{};
    for (std::size_t i = 0; i < results.size(); ++i) hidden[i] = results[i]->isHidden();

    if (read) {
        // A file too large to read changes nothing, as a conversion that runs out of memory.
        if (read->status == convert::ReadStatus::TooLarge) {
            warn(tooLargeText);
            return;
        }
        // Any other file that could not be read leaves the previews empty, as an empty file
        // does. Both images of the two-size format come from this picture; the boards share its
        // one buffer.
        位图画板1->shareBackgroundPicture(read->bytes);
        if (format == IconFormat::Dual) 位图画板2->shareBackgroundPicture(read->bytes);
    }

    // Running out of memory anywhere in the conversion (a picture too large to decode, sizes
    // too large to hold) ends here, and nothing is thrown out of the handler. The convert steps
    // change the result boards and the state only once they have worked; what is left to put
    // back is the picture chosen and which boards and labels show.
    bool outOfMemory = false;
    try {
        runConversion();
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    } catch (const std::length_error&) {
        outOfMemory = true;
    }
    if (!outOfMemory) return;
    位图画板1->shareBackgroundPicture(preview1);
    位图画板2->shareBackgroundPicture(preview2);
    for (std::size_t i = 0; i < results.size(); ++i) results[i]->setHidden(hidden[i]);
    warn(tooLargeText);
}

void MainWindow::warn(const QString& text) {
    desktop_.showMessage(this, text, widgets::warningTitle(), desktop::MessageIcon::Warning,
                         desktop::MessageButtons::Ok);
}

void MainWindow::conversionStep(std::string_view step) {
    if (conversionStepForTesting) conversionStepForTesting(step);
}

void MainWindow::runConversion() {
    const convert::SharedBytes bytes = 位图画板1->sharedBackgroundPicture();
    if (!bytes) {
        warn(noPictureText);
        return;
    }

    picture::DecodeResult decoded;
    {
        desktop::BusyCursor busy;
        decoded = convert::decodeForConversion(*bytes);
    }
    conversionStep("decoded");
    if (!decoded) {
        // Bytes that do not decode would only repeat what the result boards already show.
        warn(decoded.failure == picture::Failure::TooLarge ? tooLargeText : notAPictureText);
        return;
    }
    const IconFormat format = checkedFormat();
    图标画板1->hide();
    图标画板2->hide();
    标签1->hide();
    标签2->hide();
    convertPicture(*decoded.picture, format);
    const bool has16 = icon::hasSize(format, icon::IconSize::Size16);
    const bool has32 = icon::hasSize(format, icon::IconSize::Size32);
    图标画板1->setVisible(has16);
    标签1->setVisible(has16);
    图标画板2->setVisible(has32);
    标签2->setVisible(has32);
}

void MainWindow::convertPicture(const picture::Picture& picture, IconFormat format) {
    if (format == IconFormat::None) return;
    // Copies of the result boards: the boards themselves change only once everything has
    // worked. They are not cleared first: what the picture leaves uncovered (transparent ICO
    // pixels) keeps what the board showed.
    std::optional<widgets::BoardRaster> board16, board32;
    if (icon::hasSize(format, icon::IconSize::Size16)) board16 = 图标画板1->raster();
    if (icon::hasSize(format, icon::IconSize::Size32)) board32 = 图标画板2->raster();
    convert::ConvertedIcon made = convert::convertPicture(
        picture, format, {board16 ? &*board16 : nullptr, board32 ? &*board32 : nullptr},
        [this](icon::IconSize size) {
            conversionStep(size == icon::IconSize::Size16 ? "16x16 drawn" : "32x32 drawn");
        });

    // Everything has worked: the boards and the state take the results over (moves, no copies).
    // Both images of the two-size format come from the picture on 位图画板1. 位图画板2 may hold
    // another picture, or none, when the format was changed after the last choice; it is given
    // 位图画板1's (the same buffer, not a copy).
    const convert::SharedBytes bytes = 位图画板1->sharedBackgroundPicture();
    if (format == IconFormat::Dual && 位图画板2->sharedBackgroundPicture() != bytes)
        位图画板2->shareBackgroundPicture(bytes);
    if (board16) {
        图标画板1->setRaster(std::move(*board16));
        state_.pixels16 = std::move(made.pixels16);
    }
    if (board32) {
        图标画板2->setRaster(std::move(*board32));
        state_.pixels32 = std::move(made.pixels32);
    }
    state_.outputIcon = std::move(made.icon);
}

}  // namespace icogen::ui
