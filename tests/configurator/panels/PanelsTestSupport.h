#pragma once
// The keyboard page and its dialog on the built skins and texts, offscreen.

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "configurator/skin/SkinnedWindow.h"
#include "platform/base/DebugOut.h"
#include "platform/base/ProgramFolder.h"

namespace kestrava::testing {

inline void EnsurePanelsApplication() {
    static int argc = 1;
    static char name[] = "panels_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing Qt down in the exit handlers crashes in its input devices.
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
    SetProgramFolder(KESTRAVA_BIN_DIR);
}

// Collects the debug lines written while it lives.
class DebugLines {
  public:
    DebugLines() {
        SetDebugSink([this](std::string_view line) { lines_.emplace_back(line); });
    }
    ~DebugLines() { SetDebugSink({}); }
    const std::vector<std::string>& Lines() const { return lines_; }
    int Count(std::string_view line) const {
        int count = 0;
        for (const std::string& l : lines_) count += l == line ? 1 : 0;
        return count;
    }

  private:
    std::vector<std::string> lines_;
};

// A key as the window system delivers it: X key code (evdev + 8), with what it would type.
inline void SendKey(QWidget* target, QEvent::Type type, int xKeycode, int qtKey = 0,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {},
                    bool autoRepeat = false) {
    QKeyEvent event(type, qtKey, modifiers, static_cast<quint32>(xKeycode), 0, 0, text, autoRepeat);
    QApplication::sendEvent(target, &event);
}

// A window for a panel to sit in, as the main window holds the pages: it notes every key that
// reaches it, so a key the panel lets through is seen even where the window would ignore it.
class KeyWitnessWindow : public QDialog {
  public:
    QList<int> keys;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        keys << event->key();
        QDialog::keyPressEvent(event);
    }
};

// What the next pop-up menu showed before keys (typed into it) closed it.
struct MenuSeen {
    bool shown = false;
    QPoint topLeft;
    QStringList items;
};

// Types keys into the pop-up menu that the next click opens, as a user would.
inline std::shared_ptr<MenuSeen> TypeIntoNextMenu(std::vector<Qt::Key> keys) {
    auto seen = std::make_shared<MenuSeen>();
    QTimer::singleShot(0, [seen, keys] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        seen->shown = true;
        seen->topLeft = menu->geometry().topLeft();
        for (const QAction* action : menu->actions())
            if (action->isVisible()) seen->items << action->text();
        for (Qt::Key key : keys) QTest::keyClick(menu, key);
        if (menu->isVisible()) menu->close();  // never leave the test waiting in the menu
    });
    return seen;
}

}  // namespace kestrava::testing
