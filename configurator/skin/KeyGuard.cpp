/*
 * Watches every event of the application and consumes the guarded key events aimed at one window
 * or its descendants before the receiving widget sees them.
 */
#include "configurator/skin/KeyGuard.h"

#include <QApplication>
#include <QKeyEvent>

namespace kestrava {

KeyGuard::KeyGuard(QWidget* window) : QObject(window), window_(window) {
    // Key events go to whichever child has the focus; only the application sees them all first.
    qApp->installEventFilter(this);
}

KeyGuard::~KeyGuard() {
    if (qApp) qApp->removeEventFilter(this);
}

bool KeyGuard::IsGuardedKey(int key) {
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Space:
        case Qt::Key_F1:
            return true;
        default:
            return false;
    }
}

bool KeyGuard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // ShortcutOverride precedes the key press and is swallowed too, so the key is stopped at both
    // stages. Passing this test also makes the QKeyEvent cast below valid.
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || (widget != window_ && !window_->isAncestorOf(widget))) return false;
    if (!IsGuardedKey(static_cast<QKeyEvent*>(event)->key())) return false;
    event->accept();
    return true;
}

}  // namespace kestrava
