#pragma once
// A (message, wParam, lParam) triple posted to a window inside the configurator, so a window
// handles it the same way whether another process or one of its own dialogs posted it.

#include <QCoreApplication>
#include <QEvent>

#include <cstdint>

namespace kestrava {

class WindowMessageEvent : public QEvent {
  public:
    static QEvent::Type EventType() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    WindowMessageEvent(uint32_t message, uint64_t wParam, int64_t lParam, uint64_t time = 0)
        : QEvent(EventType()), message(message), wParam(wParam), lParam(lParam), time(time) {}

    const uint32_t message;
    const uint64_t wParam;
    const int64_t lParam;
    // When what the message reports happened, in the window system's milliseconds; 0 unknown.
    const uint64_t time;
};

inline void PostWindowMessage(QObject* window, uint32_t message, uint64_t wParam, int64_t lParam,
                              uint64_t time = 0) {
    QCoreApplication::postEvent(window, new WindowMessageEvent(message, wParam, lParam, time));
}

}  // namespace kestrava
