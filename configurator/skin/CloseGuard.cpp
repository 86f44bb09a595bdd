#include "configurator/skin/CloseGuard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>

namespace kestrava {
namespace {

class CloseGuard : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close || !watched->isWidgetType()) return false;
        const auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow() || !BlockedByModalDialog(widget)) return false;
        // Only an unowned window a person can close: a popup (a completer's list) or a dialog's own
        // end (done() closes it since Qt 6.3) is the program's, and refusing it leaves it stuck.
        const Qt::WindowType type = widget->windowType();
        if (widget->parentWidget() || type == Qt::Popup || type == Qt::ToolTip) return false;
        event->ignore();
        return true;
    }
};

}  // namespace

bool BlockedByModalDialog(const QWidget* window) {
    const QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return false;
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (w == modal) return false;
    return true;
}

void RefuseCloseOfBlockedWindows() {
    static CloseGuard* guard = nullptr;
    if (guard || !qApp) return;
    guard = new CloseGuard(qApp);
    qApp->installEventFilter(guard);
}

}  // namespace kestrava
