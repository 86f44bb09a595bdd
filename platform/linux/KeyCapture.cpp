#include "platform/KeyCapture.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <string>

#include "platform/base/DebugOut.h"
#include "platform/linux/EvdevScanCodes.h"

namespace kestrava {
namespace {

// A window manager may hold the keyboard for a moment while it maps the window.
constexpr int kGrabRetryMs = 20;
constexpr int kGrabTries = 100;

void WriteLine(const char* format, unsigned value) {
    char line[64];
    std::snprintf(line, sizeof line, format, value);
    DebugOut(line);
}

void SayFocusOnlyOnce(const char* why) {
    static bool said = false;
    if (said) return;
    said = true;
    DebugOut(std::string("KeyCapture: ") + why + "; keys are captured only while the window has the focus\n");
}

unsigned WindowId(const QWidget* window) {
    return window ? static_cast<unsigned>(window->effectiveWinId()) : 0;
}

}  // namespace

KeyCapture::KeyCapture(QWidget* window) : QObject(window), window_(window) {
    grabRetry_.setInterval(kGrabRetryMs);
    connect(&grabRetry_, &QTimer::timeout, this, &KeyCapture::TryGrab);
}

KeyCapture::~KeyCapture() {
    if (installed_) Remove();
}

bool KeyCapture::ExclusivePossible() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool KeyCapture::Install() {
    if (installed_ || !window_) return exclusive_;
    installed_ = true;
    qApp->installEventFilter(this);
    WriteLine("Hhook: %x\r\n", WindowId(window_));
    if (!ExclusivePossible()) {
        SayFocusOnlyOnce("this window system gives no program the whole keyboard");
        return false;
    }
    grabTries_ = 0;
    TryGrab();
    return exclusive_;
}

void KeyCapture::TryGrab() {
    QWidget* top = window_ ? window_->window() : nullptr;
    QWindow* handle = top ? top->windowHandle() : nullptr;
    if (!installed_ || exclusive_ || !handle) {
        grabRetry_.stop();
        return;
    }
    // Only a window on screen can be grabbed.
    if (handle->isExposed() && handle->setKeyboardGrabEnabled(true)) {
        // Also Qt's own note of the grab, so every key goes to this window whatever has the focus.
        top->grabKeyboard();
        exclusive_ = true;
        grabRetry_.stop();
        return;
    }
    if (++grabTries_ >= kGrabTries) {
        grabRetry_.stop();
        SayFocusOnlyOnce("the keyboard grab was refused");
        return;
    }
    grabRetry_.start();
}

void KeyCapture::ReleaseGrab() {
    if (exclusive_ && window_) window_->window()->releaseKeyboard();
    exclusive_ = false;
}

void KeyCapture::Remove() {
    WriteLine("Hhook: %x\r\n", WindowId(window_));
    if (!installed_) {
        DebugOut("UnHhook: Fail \r\n");
        return;
    }
    grabRetry_.stop();
    ReleaseGrab();
    qApp->removeEventFilter(this);
    installed_ = false;
    DebugOut("UnHhook: Success \r\n");
}

bool KeyCapture::IsOurs(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && window_ && (widget == window_ || window_->isAncestorOf(widget));
}

bool KeyCapture::eventFilter(QObject* watched, QEvent* event) {
    if (!installed_ || !IsOurs(watched)) return false;
    switch (event->type()) {
        case QEvent::Hide:
            // An unmapped window loses its grab; a window shown again takes it anew.
            if (watched == window_) ReleaseGrab();
            return false;
        case QEvent::Show:
            if (watched == window_ && ExclusivePossible() && !exclusive_) {
                grabTries_ = 0;
                grabRetry_.start();
            }
            return false;
        case QEvent::ShortcutOverride:
            // No shortcut, default button or Escape handling sees a captured key.
            event->accept();
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return Capture(event);
        default:
            return false;
    }
}

bool KeyCapture::Capture(QEvent* event) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool released = event->type() == QEvent::KeyRelease;
    // A held key repeats its press, as on Windows; the releases in between are not real.
    if (released && key->isAutoRepeat()) return true;
    if (const std::optional<ScanCode> scan = ScanCodeFromXkbKeycode(key->nativeScanCode())) {
        emit KeyCaptured({scan->code, scan->extended, released, key->timestamp()});
    }
    return true;
}

}  // namespace kestrava
