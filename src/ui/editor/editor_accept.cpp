// Leaving the editor: 确定 carries the working icons over to the main window's result boards and
// the output icon; 取消 asks first, then leaves everything as it was.
#include "ui/editor/editor_window.h"

namespace icogen::ui {

void EditorWindow::acceptEdits() {
    switch (format_()) {
        case IconFormat::Size16:
            if (图标画板1) 图标画板1->setBackgroundPicture(state_.workIcon16);
            state_.outputIcon = state_.workIcon16;
            break;
        case IconFormat::Size32:
            if (图标画板2) 图标画板2->setBackgroundPicture(state_.workIcon32);
            state_.outputIcon = state_.workIcon32;
            break;
        case IconFormat::Dual:
            if (图标画板1) 图标画板1->setBackgroundPicture(state_.workIcon16);
            if (图标画板2) 图标画板2->setBackgroundPicture(state_.workIcon32);
            // After a one-size conversion outputIcon is not a two-image file; it then starts
            // from a fresh two-image template rather than taking blocks its directory lacks.
            icon::putImageBlocks(state_.outputIcon, state_.workIcon16, state_.workIcon32);
            break;
        case IconFormat::None:
            break;
    }
    accept();
}

void EditorWindow::abandonEdits() {
    const auto answer =
        desktop_.showMessage(this, QStringLiteral("真的放弃编辑成果？"), QStringLiteral("信息"),
                             desktop::MessageIcon::Information, desktop::MessageButtons::YesNo);
    if (answer == desktop::MessageAnswer::Yes) reject();
}

}  // namespace icogen::ui
