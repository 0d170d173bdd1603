/*
 * Draws a combo-box-like control filled with the current colour and, on a left click or an opening
 * key, pops up a menu of colour swatches plus an action that asks a replaceable chooser for any
 * colour. The menu is built on first opening and kept. Every path that changes the colour goes
 * through setColor, which masks off the top byte and emits colorChanged only on a real change.
 */
#include "widgets/color_picker.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolButton>
#include <QWidgetAction>

#include "widgets/ui_helpers.h"

namespace icogen::widgets {
namespace {

constexpr int paletteColumns = 8;
constexpr int swatchSize = 16;

}  // namespace

const std::vector<Color>& ColorPicker::paletteColors() {
    // Six rows of eight: light, strong, dark and deep tints, then the greys.
    static const std::vector<Color> colors = [] {
        // Each entry is a 0xRRGGBB value, in the order the grid lays them out.
        const std::uint32_t rrggbb[] = {
            0xFF8080, 0xFFFF80, 0x80FF80, 0x00FF80, 0x80FFFF, 0x0080FF, 0xFF80C0, 0xFF80FF,
            0xFF0000, 0xFFFF00, 0x80FF00, 0x00FF40, 0x00FFFF, 0x0080C0, 0x8080C0, 0xFF00FF,
            0x804040, 0xFF8040, 0x00FF00, 0x008080, 0x004080, 0x8080FF, 0x800040, 0xFF0080,
            0x800000, 0xFF8000, 0x008000, 0x008040, 0x0000FF, 0x0000A0, 0x800080, 0x8000FF,
            0x400000, 0x804000, 0x004000, 0x004040, 0x000080, 0x000040, 0x400040, 0x400080,
            0x000000, 0x808000, 0x808040, 0x808080, 0x408080, 0xC0C0C0, 0x404040, 0xFFFFFF,
        };
        std::vector<Color> out;
        // The shifts split a value into its three bytes: 0x123456 gives red 0x12, green 0x34, blue
        // 0x56.
        for (std::uint32_t v : rrggbb)
            out.push_back(rgb(static_cast<int>(v >> 16), static_cast<int>((v >> 8) & 0xFF),
                              static_cast<int>(v & 0xFF)));
        return out;
    }();
    return colors;
}

ColorPicker::ColorPicker(QWidget* parent) : QWidget(parent) {
    // Reached by mouse; Tab moves between the buttons and radio buttons only.
    setFocusPolicy(Qt::ClickFocus);
    // Qt fills the background before paintEvent, which only draws the style's control and the
    // field.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    chooser_ = [](QWidget* parentWidget, Color current) -> std::optional<Color> {
        const QColor chosen = QColorDialog::getColor(toQColor(current), parentWidget, QString());
        // An invalid QColor is what QColorDialog returns on cancel; any alpha the dialog gives is
        // dropped by rgb.
        if (!chosen.isValid()) return std::nullopt;
        return rgb(chosen.red(), chosen.green(), chosen.blue());
    };
}

ColorPicker::~ColorPicker() = default;

Color ColorPicker::color() const {
    return color_;
}

void ColorPicker::setColor(Color color) {
    // Only the low 24 bits are kept, so two values differing only in the top byte compare equal.
    color &= 0x00FFFFFFu;
    // Setting the same colour again neither repaints nor emits.
    if (color == color_) return;
    color_ = color;
    update();
    emit colorChanged(color_);
}

QMenu* ColorPicker::dropDown() const {
    return menu_;
}

void ColorPicker::setOtherColorChooser(OtherColorChooser chooser) {
    chooser_ = std::move(chooser);
}

void ColorPicker::chooseOtherColor() {
    // With no chooser installed, "其他颜色..." does nothing.
    if (!chooser_) return;
    if (const std::optional<Color> chosen = chooser_(this, color_)) setColor(*chosen);
}

void ColorPicker::buildDropDown() {
    // The menu is parented to the picker, so Qt deletes it with the picker; menu_ is set before
    // the swatches capture this.
    menu_ = new QMenu(this);
    auto* grid = new QWidget(menu_);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    const std::vector<Color>& colors = paletteColors();
    // Swatch i goes to row i / 8 and column i % 8: swatch 19 lands in row 2, column 3.
    for (std::size_t i = 0; i < colors.size(); ++i) {
        const Color c = colors[i];
        auto* swatch = new QToolButton(grid);
        swatch->setObjectName(QStringLiteral("swatch%1").arg(i));
        swatch->setFixedSize(swatchSize + 4, swatchSize + 4);
        swatch->setAutoRaise(true);
        QPixmap pixmap(swatchSize, swatchSize);
        pixmap.fill(toQColor(c));
        {
            QPainter p(&pixmap);
            p.setPen(Qt::gray);
            p.drawRect(0, 0, swatchSize - 1, swatchSize - 1);
        }
        swatch->setIcon(QIcon(pixmap));
        swatch->setIconSize(QSize(swatchSize, swatchSize));
        swatch->setToolTip(toQColor(c).name().toUpper());
        // The colour is captured by value; the menu is hidden before the colour changes.
        connect(swatch, &QToolButton::clicked, this, [this, c] {
            menu_->hide();
            setColor(c);
        });
        layout->addWidget(swatch, static_cast<int>(i) / paletteColumns,
                          static_cast<int>(i) % paletteColumns);
    }
    auto* gridAction = new QWidgetAction(menu_);
    gridAction->setDefaultWidget(grid);
    menu_->addAction(gridAction);
    menu_->addSeparator();
    QAction* other = menu_->addAction(QStringLiteral("其他颜色..."));
    other->setObjectName(QStringLiteral("otherColor"));
    // Run after the menu has closed, so the dialog is not stacked on a closing popup.
    connect(other, &QAction::triggered, this, &ColorPicker::chooseOtherColor, Qt::QueuedConnection);
}

void ColorPicker::openDropDown() {
    if (!menu_) buildDropDown();
    // The popup opens at the control's bottom-left corner, mapped to screen coordinates.
    menu_->popup(mapToGlobal(QPoint(0, height())));
}

QSize ColorPicker::sizeHint() const {
    return QSize(90, 24);
}

void ColorPicker::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = false;
    option.frame = true;
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // The current colour fills the field, with a thin dark outline.
    QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The field is inset so the fill does not cover the style's frame.
    field = field.adjusted(1, 2, -2, -2);
    // A very small control can leave an empty field, which is then left unpainted.
    if (field.width() > 0 && field.height() > 0) {
        painter.fillRect(field, toQColor(color_));
        painter.setPen(palette().color(QPalette::Dark));
        // Shrinking by one pixel keeps the outline inside the filled field.
        painter.drawRect(field.adjusted(0, 0, -1, -1));
    }
}

void ColorPicker::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        openDropDown();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ColorPicker::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // The keys that open a combo box's list: Space, Return, Enter, F4 and Alt+Down.
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter ||
        key == Qt::Key_F4 || (key == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))) {
        openDropDown();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace icogen::widgets
