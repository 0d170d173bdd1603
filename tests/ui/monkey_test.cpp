// A randomized test of both windows (a "monkey"): thousands of random clicks, drags, key presses
// and window closes over the real main window and editor, offscreen, with the scripted desktop
// answering every file dialog, question and modal window at random. After every step it checks
// what must always hold:
// - outputIcon is empty or a complete icon file of 894, 3,262 or 4,150 bytes, and every byte
//   outside its pixel rows and masks (the padding of 16x16 mask rows included) is the template's;
//   the working icons likewise;
// - right after a conversion, before any accepted edit, its pixel rows are pixels16/pixels32
//   and its masks are clear;
// - what a save reports as written is on disk, byte for byte the icon that was shown;
// - no stroke is in progress while the editor is closed;
// and, run under ASan/UBSan, that nothing reads or writes out of bounds.
//
// Each run prints its seed. ICOGEN_MONKEY_SEED=<number> replays a run (or "random" picks a new
// seed), ICOGEN_MONKEY_STEPS=<number> sets its length, and ICOGEN_MONKEY_LOG=1 prints every step.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <tuple>

#include "icon/icon_file.h"
#include "state/program_state.h"
#include "support/local_files.h"
#include "support/scripted_desktop.h"
#include "support/test_pictures.h"
#include "ui/editor/editor_window.h"
#include "ui/main/main_window.h"
#include "widgets/color_picker.h"

namespace icogen::test {
namespace {

using desktop::FileDialogComponent;
using desktop::MessageAnswer;
using ui::EditorWindow;

constexpr std::uint64_t defaultSeed = 20240611;
constexpr int defaultSteps = 3000;

std::uint64_t seedFromEnvironment() {
    const char* text = std::getenv("ICOGEN_MONKEY_SEED");
    if (text == nullptr || *text == '\0') return defaultSeed;
    if (std::string(text) == "random") return std::random_device{}();
    return std::strtoull(text, nullptr, 10);
}

int stepsFromEnvironment() {
    const char* text = std::getenv("ICOGEN_MONKEY_STEPS");
    if (text == nullptr || *text == '\0') return defaultSteps;
    return std::max(1, std::atoi(text));
}

// The offscreen platform cannot raise a window or grab the keyboard for a popup, and says so each
// time the colour drop-down opens; nothing else is kept quiet.
QtMessageHandler previousHandler = nullptr;
void quietPopupNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QStringLiteral("This plugin does not support"))) return;
    if (previousHandler) previousHandler(type, context, message);
}

ByteBuffer readBack(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray b = f.readAll();
    return ByteBuffer(b.begin(), b.end());
}

// Where the pixel rows and masks of each image of an icon file lie.
struct Image {
    icon::ImageLayout layout;
    const ByteBuffer* rows;  // the pixel rows a fresh conversion put there
};

// The runs of bytes of an icon file of these images that are neither pixel rows nor mask bits
// (the padding of 16x16 mask rows is among them): headers, directory, padding.
struct Run {
    std::size_t begin, end;
};
std::vector<Run> templateRuns(std::size_t size, const std::vector<Image>& images) {
    std::vector<bool> inImage(size, false);
    for (const Image& image : images) {
        const auto w = static_cast<std::size_t>(image.layout.width);
        for (std::size_t i = 0; i < 3 * w * w; ++i) inImage[image.layout.xorBitmap + i] = true;
        for (std::size_t row = 0; row < w; ++row)
            for (std::size_t b = 0; b < w / 8; ++b)
                inImage[image.layout.andMask + 4 * row + b] = true;
    }
    std::vector<Run> runs;
    for (std::size_t i = 0; i < size; ++i) {
        if (inImage[i]) continue;
        if (!runs.empty() && runs.back().end == i)
            ++runs.back().end;
        else
            runs.push_back({i, i + 1});
    }
    return runs;
}

class Monkey {
  public:
    Monkey(std::uint64_t seed, int steps) : random_(seed), seed_(seed), steps_(steps) {}

    void run() {
        ASSERT_TRUE(dir_.isValid());
        writePictures();
        initProgramState(state_);
        window_ = std::make_unique<ui::MainWindow>(state_, desktop_, [this] { ++endCalls_; });
        desktop_.improviseFileDialogs(
            [this](const FileDialogComponent& d) { return answerFileDialog(d); });
        desktop_.improviseQuestions([this](const QString& text) { return answerQuestion(text); });
        desktop_.improviseModals([this](QDialog& d) { editorSession(d); });
        window_->show();

        while (step_ < steps_ && !stopped()) mainStep();
        window_.reset();
    }

    int conversions() const { return conversions_; }
    int sessions() const { return sessions_; }
    int savedFiles() const { return savedFiles_; }
    int strokes() const { return strokes_; }

  private:
    // ---- random choices -----------------------------------------------------------------
    int below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T>
    const T& pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))];
    }

    // ---- the pictures and files the dialogs offer -----------------------------------------
    void writePictures() {
        const std::vector<TestImage> images = {
            quadrantImage(32, 32, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, true),
            quadrantImage(16, 16, 0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0),
            quadrantImage(7, 5, 0xFFFFFFFF, 0xFF000000, 0xFF808080, 0xFF123456),
            quadrantImage(48, 20, 0xFF00FFFF, 0xFFFF00FF, 0xFF800000, 0xFF008000, true),
        };
        int n = 0;
        for (PictureKind kind : {PictureKind::Bmp, PictureKind::Png, PictureKind::Jpeg,
                                 PictureKind::Gif, PictureKind::Ico, PictureKind::Pcx}) {
            for (const TestImage& image : images) {
                const QString path = dir_.filePath(QStringLiteral("picture%1").arg(n++));
                writeTestFile(path, encode(kind, image));
                pictures_.push_back(path);
            }
        }
        // Files that are no picture the program reads.
        const ByteBuffer png = encode(PictureKind::Png, images[0]);
        const std::pair<const char*, ByteBuffer> junk[] = {
            {"text.txt", ByteBuffer{'h', 'e', 'l', 'l', 'o'}},
            {"empty.bmp", ByteBuffer{}},
            {"cut.png", ByteBuffer(png.begin(), png.begin() + 40)},
        };
        for (const auto& [name, bytes] : junk) {
            const QString path = dir_.filePath(QString::fromLatin1(name));
            writeTestFile(path, bytes);
            notPictures_.push_back(path);
        }
        notPictures_.push_back(dir_.filePath(QStringLiteral("missing.png")));
        notPictures_.push_back(dir_.path());  // a folder
    }

    std::optional<QString> answerFileDialog(const FileDialogComponent& dialog) {
        const int roll = below(100);
        if (dialog.kind == FileDialogComponent::Kind::Open) {
            openDialogShown_ = true;
            if (roll < 10) {
                note("open: cancel");
                return std::nullopt;
            }
            if (roll < 18) {
                note("open: a picture, the read fails");
                desktop_.failNextRead();
                return pick(pictures_);
            }
            const QString& p = roll < 28 ? pick(notPictures_) : pick(pictures_);
            note("open: " + p.section('/', -1).toStdString());
            return p;
        }
        // Saves go to names never used before, so no file is ever replaced.
        if (roll < 12) {
            note("save: cancel");
            return std::nullopt;
        }
        if (roll < 20) {
            note("save: empty name");
            return QString();
        }
        const QString stem = dir_.filePath(QStringLiteral("icon%1").arg(++saveNames_));
        if (roll < 28) {
            note("save: the write fails");
            desktop_.failNextWrite();
            return stem;
        }
        if (roll < 33) {
            note("save: into a missing folder");
            return dir_.filePath(QStringLiteral("nowhere/icon%1.ico").arg(saveNames_));
        }
        note("save: " + stem.section('/', -1).toStdString());
        return chance(50) ? stem : stem + QStringLiteral(".ico");
    }

    MessageAnswer answerQuestion(const QString& text) {
        const bool yes = chance(50);
        note(std::string("question \"") + text.toStdString() + "\": " + (yes ? "Yes" : "No"));
        return yes ? MessageAnswer::Yes : MessageAnswer::No;
    }

    // ---- input through the window system, as the toolkit delivers it -------------------------
    void click(QWindow* w, QPoint p) {
        QTest::mouseClick(w, Qt::LeftButton, {}, p);
        pointer_ = p;
    }
    void press(QWindow* w, QPoint p) {
        QTest::mousePress(w, Qt::LeftButton, {}, p);
        held_ = true;
        pointer_ = p;
    }
    void release(QWindow* w, QPoint p) {
        QTest::mouseRelease(w, Qt::LeftButton, {}, p);
        held_ = false;
        pointer_ = p;
    }
    void moveTo(QWindow* w, QPoint p) {
        QTest::mouseMove(w, p);
        pointer_ = p;
    }
    void key(QWindow* w, Qt::Key k) { QTest::keyClick(w, k); }

    static QPoint centreOf(const QWidget* widget) {
        return widget->mapTo(widget->window(), widget->rect().center());
    }
    // A point of the window, now and then a little above or left of it (never right of or below
    // it: the test library warns about those).
    QPoint anywhereIn(const QWidget* w) {
        return {below(w->width() + 20) - 20, below(w->height() + 20) - 20};
    }

    static std::string keyName(Qt::Key k) { return QKeySequence(k).toString().toStdString(); }
    Qt::Key someKey(std::initializer_list<Qt::Key> keys) {
        return keys.begin()[below(static_cast<int>(keys.size()))];
    }

    // ---- the main window ---------------------------------------------------------------------
    void mainStep() {
        ui::MainWindow& w = *window_;
        QWindow* handle = w.windowHandle();
        const auto before = Before::of(state_, desktop_);
        openDialogShown_ = false;
        ++step_;
        const int roll = below(100);
        if (roll < 30) {
            note("main: click 选择图片");
            click(handle, centreOf(w.选择图片));
        } else if (roll < 55) {
            note("main: click 编辑");
            click(handle, centreOf(w.编辑));
        } else if (roll < 64) {
            note("main: click 保存");
            click(handle, centreOf(w.保存));
        } else if (roll < 68) {
            note("main: click 清除");
            click(handle, centreOf(w.清除));
        } else if (roll < 69) {
            note("main: click 退出");
            click(handle, centreOf(w.退出));
        } else if (roll < 80) {
            QRadioButton* radio = pick(std::vector{w.单选框1, w.单选框2, w.单选框3});
            note("main: click " + radio->text().toStdString());
            click(handle, centreOf(radio));
        } else if (roll < 91) {
            const QPoint p = anywhereIn(&w);
            note("main: click at " + str(p));
            click(handle, p);
        } else if (roll < 97) {
            const Qt::Key k = someKey({Qt::Key_Escape, Qt::Key_Tab, Qt::Key_Space, Qt::Key_Return,
                                       Qt::Key_Up, Qt::Key_Down, Qt::Key_A});
            note("main: key " + keyName(k));
            key(handle, k);
        } else {
            desktop_.setLocalSeconds(below(60));
            note("main: close box");
            w.close();
        }
        // A button still held when the editor went away is released over the main window.
        if (held_) release(handle, QPoint(below(w.width()), below(w.height())));
        if (!w.isVisible()) {
            note("main: shown again");
            w.show();
        }
        if (openDialogShown_ && newWarnings(before) == 0) {
            converted_ = true;
            ++conversions_;
        }
        checkSave(before);
        check(false);
    }

    // ---- the editor --------------------------------------------------------------------------
    void editorSession(QDialog& dialog) {
        auto& e = static_cast<EditorWindow&>(dialog);
        ++sessions_;
        note("editor opened");
        e.颜色选择器1->setOtherColorChooser([this](QWidget*, Color) -> std::optional<Color> {
            if (chance(20)) {
                note("other colour: cancel");
                return std::nullopt;
            }
            note("other colour: chosen");
            return static_cast<Color>(random_() & 0xFFFFFF);
        });
        check(true);
        while (e.isVisible() && step_ < steps_ && !stopped()) {
            if (chance(2)) {
                note("editor: left open (the scripted desktop closes it)");
                break;
            }
            ++step_;
            editorStep(e);
            if (!e.isVisible() && e.result() == QDialog::Accepted) converted_ = false;
            check(e.isVisible());
        }
    }

    // A point of 画板1's drawing area (now and then on its edge or just off it), in the editor's
    // coordinates.
    QPoint onGrid(const EditorWindow& e) {
        const QPoint client(below(262) - 3, below(262) - 3);
        return e.画板1->mapTo(&e, e.画板1->contentsRect().topLeft() + client);
    }

    void editorStep(EditorWindow& e) {
        QWindow* handle = e.windowHandle();
        const int roll = below(100);
        if (roll < 22) {
            if (held_) {
                const QPoint p = chance(70) ? onGrid(e) : anywhereIn(&e);
                note("editor: release at " + str(p));
                release(handle, p);
            } else {
                const QPoint p = onGrid(e);
                note("editor: press on the grid at " + str(p));
                press(handle, p);
                ++strokes_;
            }
        } else if (roll < 52) {
            const QPoint p = onGrid(e);
            note("editor: move over the grid to " + str(p));
            moveTo(handle, p);
        } else if (roll < 58) {
            const QPoint p = anywhereIn(&e);
            note("editor: move to " + str(p));
            moveTo(handle, p);
        } else if (roll < 64) {
            if (held_) return editorStep(e);
            const QPoint from = onGrid(e);
            const QPoint to = onGrid(e);
            note("editor: quick drag " + str(from) + " -> " + str(to));
            press(handle, from);
            moveTo(handle, to);
            release(handle, to);
            ++strokes_;
        } else if (roll < 88) {
            if (held_) return editorStep(e);
            QPoint p;
            const int what = below(100);
            QMenu* popup = e.颜色选择器1->dropDown();
            if (popup && popup->isVisible() && what < 60) {
                clickInDropDown(*popup);
                return;
            }
            if (what < 25) {
                widgets::PressLabel* label = chance(50) ? e.标签1 : e.标签2;
                note("editor: click " + label->objectName().toStdString());
                p = centreOf(label);
            } else if (what < 45) {
                QRadioButton* radio = chance(50) ? e.单选框1 : e.单选框2;
                note("editor: click " + radio->text().toStdString());
                p = centreOf(radio);
            } else if (what < 60) {
                note("editor: click the colour picker");
                p = centreOf(e.颜色选择器1);
            } else if (what < 66) {
                note("editor: click 确定");
                p = centreOf(e.按钮1);
            } else if (what < 72) {
                note("editor: click 取消");
                p = centreOf(e.按钮2);
            } else {
                p = anywhereIn(&e);
                note("editor: click at " + str(p));
            }
            click(handle, p);
        } else if (roll < 98) {
            const Qt::Key k =
                someKey({Qt::Key_Escape, Qt::Key_Escape, Qt::Key_Tab, Qt::Key_Space, Qt::Key_Return,
                         Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_A});
            note("editor: key " + keyName(k) + (held_ ? " (button held)" : ""));
            key(handle, k);
        } else {
            note(std::string("editor: close box") + (held_ ? " (button held)" : ""));
            e.close();
        }
    }

    void clickInDropDown(QMenu& popup) {
        const QList<QToolButton*> swatches = popup.findChildren<QToolButton*>();
        QPoint p;
        if (chance(85) && !swatches.isEmpty()) {
            QToolButton* swatch = swatches[below(static_cast<int>(swatches.size()))];
            note("editor: click swatch " + swatch->objectName().toStdString());
            p = swatch->mapTo(&popup, swatch->rect().center());
        } else {
            note("editor: click 其他颜色...");
            p = popup.actionGeometry(popup.actions().last()).center();
        }
        click(popup.windowHandle(), p);
    }

    // ---- checks ------------------------------------------------------------------------------
    struct Before {
        ByteBuffer outputIcon;
        std::size_t messages;
        std::size_t written;
        static Before of(const ProgramState& s, const ScriptedDesktop& d) {
            return {s.outputIcon, d.messages().size(), d.writtenPaths().size()};
        }
    };

    int newWarnings(const Before& before) const {
        int n = 0;
        for (std::size_t i = before.messages; i < desktop_.messages().size(); ++i)
            n += desktop_.messages()[i].title == QStringLiteral("警告");
        return n;
    }

    // A write the window did not report as failed put exactly the icon shown on disk.
    void checkSave(const Before& before) {
        if (desktop_.writtenPaths().size() == before.written) return;
        const QString path = desktop_.writtenPaths().back();
        const bool reported = std::any_of(
            desktop_.messages().begin() + static_cast<std::ptrdiff_t>(before.messages),
            desktop_.messages().end(),
            [](const auto& m) { return m.text == QStringLiteral("图标文件保存失败！"); });
        if (reported) return;
        ++savedFiles_;
        if (readBack(path) != before.outputIcon)
            fail("the saved file " + path.toStdString() + " is not the icon that was shown");
    }

    // Bytes outside the images' pixel rows and masks are the template's; a 16x16 mask row's last
    // two bytes are padding and stay the template's too. Fresh from a conversion, the rows are
    // the converted ones and the masks clear.
    void checkIcon(const char* name, const ByteBuffer& icon, bool fresh) {
        std::span<const std::uint8_t> tmpl;
        std::vector<Image> images;
        switch (icon.size()) {
            case 0:
                return;
            case icon::template16Size:
                tmpl = icon::template16();
                images = {{icon::layout16, &state_.pixels16}};
                break;
            case icon::template32Size:
                tmpl = icon::template32();
                images = {{icon::layout32, &state_.pixels32}};
                break;
            case icon::templateDualSize:
                tmpl = icon::templateDual();
                images = {{icon::layoutDual16, &state_.pixels16},
                          {icon::layoutDual32, &state_.pixels32}};
                break;
            default:
                return fail(std::string(name) + " is " + std::to_string(icon.size()) +
                            " bytes long");
        }
        static std::map<std::size_t, std::vector<Run>> runsBySize;
        auto known = runsBySize.find(icon.size());
        if (known == runsBySize.end())
            known = runsBySize.emplace(icon.size(), templateRuns(icon.size(), images)).first;
        for (const Run& run : known->second) {
            if (!std::equal(icon.begin() + static_cast<std::ptrdiff_t>(run.begin),
                            icon.begin() + static_cast<std::ptrdiff_t>(run.end),
                            tmpl.begin() + static_cast<std::ptrdiff_t>(run.begin)))
                return fail(std::string(name) + ": bytes " + std::to_string(run.begin) + " to " +
                            std::to_string(run.end - 1) + " are not the template's");
        }
        if (!fresh) return;
        for (const Image& image : images) {
            const auto w = static_cast<std::size_t>(image.layout.width);
            const auto rows = std::span(icon).subspan(image.layout.xorBitmap, 3 * w * w);
            if (!std::equal(rows.begin(), rows.end(), image.rows->begin(), image.rows->end()))
                return fail(std::string(name) + ": after a conversion its " + std::to_string(w) +
                            "x" + std::to_string(w) + " pixel rows are not the converted rows");
            const auto masks = std::span(icon).subspan(image.layout.andMask, 4 * w);
            if (std::any_of(masks.begin(), masks.end(), [](std::uint8_t b) { return b != 0; }))
                return fail(std::string(name) + ": after a conversion a mask bit is set");
        }
    }

    void check(bool editorOpen) {
        checkIcon("outputIcon", state_.outputIcon, converted_);
        for (const auto& [name, work, size] :
             {std::tuple{"workIcon16", &state_.workIcon16, icon::template16Size},
              std::tuple{"workIcon32", &state_.workIcon32, icon::template32Size}}) {
            if (!work->empty() && work->size() != size)
                fail(std::string(name) + " is " + std::to_string(work->size()) + " bytes long");
            else
                checkIcon(name, *work, false);
        }
        if (!editorOpen && state_.isPainting)
            fail("a stroke is in progress while the editor is closed");
    }

    // ---- the record of what was done -------------------------------------------------------
    static std::string str(QPoint p) {
        return "(" + std::to_string(p.x()) + ", " + std::to_string(p.y()) + ")";
    }
    void note(const std::string& what) {
        history_.push_back("step " + std::to_string(step_) + ": " + what);
        if (printSteps_) std::printf("%s\n", history_.back().c_str());
        if (history_.size() > 40) history_.pop_front();
    }
    void fail(const std::string& what) {
        std::ostringstream out;
        out << what << "\nat step " << step_ << " of seed " << seed_
            << " (replay: ICOGEN_MONKEY_SEED=" << seed_ << " ICOGEN_MONKEY_STEPS=" << step_
            << "); the last steps:\n";
        for (const std::string& h : history_) out << "  " << h << "\n";
        ADD_FAILURE() << out.str();
        failed_ = true;
    }
    bool stopped() {
        if (!failed_ && ::testing::Test::HasFailure()) fail("a check above failed");
        return failed_;
    }

    std::mt19937_64 random_;
    std::uint64_t seed_;
    int steps_;
    int step_ = 0;
    bool failed_ = false;
    std::deque<std::string> history_;
    const bool printSteps_ = std::getenv("ICOGEN_MONKEY_LOG") != nullptr;

    QTemporaryDir dir_;
    std::vector<QString> pictures_;
    std::vector<QString> notPictures_;
    int saveNames_ = 0;

    ProgramState state_;
    ScriptedDesktop desktop_;
    std::unique_ptr<ui::MainWindow> window_;
    int endCalls_ = 0;  // 退出 ends the real program; here the run goes on

    bool held_ = false;  // the left button is down
    QPoint pointer_;
    bool openDialogShown_ = false;
    bool converted_ = false;  // outputIcon is as the last conversion left it

    int conversions_ = 0;
    int sessions_ = 0;
    int savedFiles_ = 0;
    int strokes_ = 0;
};

TEST(Monkey, RandomStepsOverBothWindowsKeepWhatMustAlwaysHold) {
    const std::uint64_t seed = seedFromEnvironment();
    const int steps = stepsFromEnvironment();
    std::printf(
        "monkey: seed %llu, %d steps (replay: ICOGEN_MONKEY_SEED=%llu ICOGEN_MONKEY_STEPS=%d)\n",
        static_cast<unsigned long long>(seed), steps, static_cast<unsigned long long>(seed), steps);
    std::fflush(stdout);
    previousHandler = qInstallMessageHandler(quietPopupNotes);
    Monkey monkey(seed, steps);
    monkey.run();
    qInstallMessageHandler(previousHandler);
    std::printf("monkey: %d conversions, %d editor openings, %d strokes, %d files saved\n",
                monkey.conversions(), monkey.sessions(), monkey.strokes(), monkey.savedFiles());
    // The run reached what it is for.
    if (steps >= 1000 && !::testing::Test::HasFailure()) {
        EXPECT_GT(monkey.conversions(), 10);
        EXPECT_GT(monkey.sessions(), 10);
        EXPECT_GT(monkey.strokes(), 50);
        EXPECT_GT(monkey.savedFiles(), 3);
    }
}

}  // namespace
}  // namespace icogen::test
