/*
 * Shows the wait cursor while a BusyCursor lives, but only under a GUI application.
 */
#include "desktop/desktop.h"

#include <QCursor>
#include <QGuiApplication>

namespace icogen::desktop {
BusyCursor::BusyCursor() {
    active_ = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (active_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor() {
    // Restores only what the constructor set, and only while a GUI application still exists.
    if (active_ && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}

}  // namespace icogen::desktop
