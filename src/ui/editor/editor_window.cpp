// The editor window itself: its controls as laid out, the wiring of its handlers, and the
// window's own reactions to being shown, hidden and moved over.
#include "ui/editor/editor_window.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <algorithm>

#include "convert/colors.h"
#include "ui/editor/pen_cursor.h"
#include "widgets/app_icon.h"
#include "widgets/color_picker.h"
#include "widgets/ui_helpers.h"

namespace icogen::ui {
namespace {

template <typename T>
T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromUtf8(name));
    return widget;
}

}  // namespace

int sizeLabelHeight(const QFontMetrics& metrics) {
    return std::clamp(2 * metrics.lineSpacing(), 24, 36);
}

EditorWindow::EditorWindow(ProgramState& state, desktop::Desktop& desktop,
                           std::function<IconFormat()> format, widgets::DrawingBoard* 图标画板1,
                           widgets::DrawingBoard* 图标画板2, QWidget* parent)
    : QDialog(parent),
      state_(state),
      desktop_(desktop),
      format_(std::move(format)),
      图标画板1(图标画板1),
      图标画板2(图标画板2) {
    buildLayout();
    connectHandlers();
    setUp();
}

EditorWindow::~EditorWindow() {
    endStroke();
}

QString EditorWindow::windowTitleText() {
    return QStringLiteral("图标编辑");
}

void EditorWindow::buildLayout() {
    setObjectName(QStringLiteral("图标编辑"));
    setWindowTitle(windowTitleText());
    setWindowIcon(widgets::appIcon());
    // A fixed frame with a close box and no minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    setSizeGripEnabled(false);
    setFixedSize(editorClientSize);
    setMouseTracking(true);
    {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, widgets::toQColor(themeBackColor));
        setPalette(palette);
        setAutoFillBackground(true);
    }

    using widgets::BackgroundMode;
    using widgets::BorderKind;
    using widgets::BrushStyle;
    using widgets::DrawingBoard;
    using widgets::EtchedBox;
    using widgets::PenStyle;
    using widgets::PressLabel;

    // The grid.
    画板1 = named(new DrawingBoard(this, BorderKind::SunkenEdge, QSize(258, 258), true), "画板1");
    画板1->move(6, 6);
    画板1->setBackgroundColor(gridBoardBackColor);
    画板1->setBackgroundMode(BackgroundMode::Tiled);
    画板1->setPen(PenStyle::Dotted, 1, gridPenColor);
    画板1->setBrush(BrushStyle::Solid, 0x00FFFFFF);
    画板1->setCursor(penCursor());

    // The side panel with both sizes at actual size.
    外形框1 =
        named(new EtchedBox(this, QSize(126, 108), widgets::toQColor(themeBackColor)), "外形框1");
    外形框1->move(270, 6);

    画板2 = named(new DrawingBoard(外形框1, BorderKind::RaisedFrame, QSize(22, 22), true), "画板2");
    画板2->move(18, 15);
    画板3 = named(new DrawingBoard(外形框1, BorderKind::RaisedFrame, QSize(38, 38), true), "画板3");
    画板3->move(12, 62);
    for (DrawingBoard* preview : {画板2, 画板3}) {
        preview->setBackgroundColor(themeBackColor);
        preview->setBackgroundMode(BackgroundMode::Tiled);
        preview->setPen(PenStyle::Solid, 1, 0x00000000);
    }
    画板2->setBrush(BrushStyle::Solid, 0x00FFFFFF);
    画板3->setBrush(BrushStyle::Hollow, 0x00FFFFFF);

    标签1 = named(new PressLabel(QStringLiteral("16x16 true"), 外形框1), "标签1");
    标签2 = named(new PressLabel(QStringLiteral("32x32 true"), 外形框1), "标签2");
    // Two lines of text: 24 pixels hold them in the classic 12-pixel GUI font; a taller font
    // gets the height of two of its lines, which still fits above the line and inside the frame.
    const int labelHeight = sizeLabelHeight(标签1->fontMetrics());
    标签1->setGeometry(60, 15, 46, labelHeight);
    标签2->setGeometry(60, 70, 46, labelHeight);
    for (QLabel* label : {static_cast<QLabel*>(标签1), static_cast<QLabel*>(标签2)}) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setFrameShape(QFrame::NoFrame);
        label->setMargin(0);
        label->setIndent(0);
        widgets::paintTheme(*label);
    }

    // The etched line between the two rows; its corners show the button face.
    外形框2 = named(
        new EtchedBox(外形框1, QSize(113, 2), QApplication::palette(this).color(QPalette::Button)),
        "外形框2");
    外形框2->move(7, 53);

    // The brush.
    分组框1 = named(new QGroupBox(QStringLiteral("画笔颜色"), this), "分组框1");
    分组框1->setGeometry(270, 120, 126, 36);
    widgets::paintTheme(*分组框1);
    单选框1 = named(new QRadioButton(QStringLiteral("透明色"), 分组框1), "单选框1");
    单选框1->setGeometry(6, 14, 56, 18);
    单选框2 = named(new QRadioButton(QStringLiteral("调色板"), 分组框1), "单选框2");
    单选框2->setGeometry(66, 14, 56, 18);
    for (QRadioButton* radio : {单选框1, 单选框2}) {
        radio->setAutoExclusive(true);
        widgets::paintTheme(*radio);
        radio->setBackgroundRole(QPalette::Window);  // buttons fill with the Button role otherwise
    }
    单选框1->setChecked(true);

    颜色选择器1 = named(new widgets::ColorPicker(this), "颜色选择器1");
    颜色选择器1->setGeometry(288, 162, 90, 24);
    颜色选择器1->setColor(0x00FFFFFF);
    颜色选择器1->hide();

    按钮1 = named(new QPushButton(QStringLiteral("确定"), this), "按钮1");
    按钮1->setGeometry(278, 232, 50, 24);
    按钮2 = named(new QPushButton(QStringLiteral("取消"), this), "按钮2");
    按钮2->setGeometry(344, 232, 50, 24);
    for (QPushButton* button : {按钮1, 按钮2}) {
        // Neither is the default button: Enter does not accept or abandon the edits.
        button->setAutoDefault(false);
        button->setDefault(false);
        widgets::paintSystem(*button);
    }

    // Tab moves between the push buttons and radio buttons only.
    for (QWidget* passive : std::initializer_list<QWidget*>{画板1, 画板2, 画板3, 标签1, 标签2,
                                                            外形框1, 外形框2, 分组框1})
        passive->setFocusPolicy(Qt::NoFocus);
}

void EditorWindow::connectHandlers() {
    using widgets::PressLabel;
    connect(标签1, &PressLabel::leftPressed, this, [this] { pressSizeLabel(IconSize::Size16); });
    connect(标签2, &PressLabel::leftPressed, this, [this] { pressSizeLabel(IconSize::Size32); });
    connect(单选框2, &QRadioButton::clicked, this, [this] { showColorPicker(); });
    connect(画板1, &widgets::DrawingBoard::leftPressed, this, &EditorWindow::startStroke);
    connect(画板1, &widgets::DrawingBoard::mouseMoved, this, &EditorWindow::continueStroke);
    connect(画板1, &widgets::DrawingBoard::leftReleased, this, [this] { endStroke(); });
    connect(画板1, &widgets::DrawingBoard::rightPressed, this, &EditorWindow::pickColor);
    connect(按钮1, &QPushButton::clicked, this, &EditorWindow::acceptEdits);
    connect(按钮2, &QPushButton::clicked, this, &EditorWindow::abandonEdits);
}

void EditorWindow::mouseMoveEvent(QMouseEvent* event) {
    if (childAt(event->position().toPoint()) == nullptr) endStroke();
    QDialog::mouseMoveEvent(event);
}

void EditorWindow::showEvent(QShowEvent* event) {
    // Centred on the screen, wherever the main window is. The frame is not known before the
    // window is first shown; a parent's frame is the best guess for it.
    if (QScreen* screen = this->screen()) {
        QSize frame = size();
        if (const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr)
            frame += owner->frameGeometry().size() - owner->geometry().size();
        const QRect available = screen->availableGeometry();
        move(available.center().x() - frame.width() / 2,
             available.center().y() - frame.height() / 2);
    }
    QDialog::showEvent(event);
}

void EditorWindow::hideEvent(QHideEvent* event) {
    endStroke();
    QDialog::hideEvent(event);
}

// The controls leave these keys unhandled, so they arrive here whichever has the focus.
void EditorWindow::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (mods == Qt::ControlModifier && key == Qt::Key_Z) {
        undo();
        return;
    }
    if ((mods == Qt::ControlModifier && key == Qt::Key_Y) ||
        (mods == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_Z)) {
        redo();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace icogen::ui
