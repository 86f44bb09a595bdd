#pragma once
// The keyboard page and its dialog on the built skins and texts, offscreen.

#include <QApplication>
#include <QKeyEvent>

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

}  // namespace kestrava::testing
