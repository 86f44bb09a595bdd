#pragma once
// Captures every key press and release for one window, so that no other program (window manager
// shortcuts included) sees them while a key is being chosen or a macro recorded. Keys are given
// as the physical key (Windows set-1 scan code + extended flag), never as the text they type,
// so Shift, AltGr and dead keys do not change which key it is.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>

class QWidget;

namespace kestrava {

struct CapturedKey {
    uint32_t scanCode = 0;  // set-1 scan code without the E0 prefix
    bool extended = false;  // the key's scan code carries the E0 prefix
    bool released = false;
    uint64_t timestamp = 0;  // milliseconds, the window system's own time of the event
};

class KeyCapture : public QObject {
    Q_OBJECT
  public:
    // Captures for window; the capture ends with Remove, with this object, or with the window.
    explicit KeyCapture(QWidget* window);
    ~KeyCapture() override;

    // True when every key of the desktop is captured (an exclusive grab); false when keys are
    // only seen while the window has the focus (Wayland, or the grab was refused). A window not
    // yet on screen is grabbed as soon as it is: Exclusive() then turns true.
    bool Install();
    void Remove();  // harmless when not installed
    bool Installed() const { return installed_; }
    bool Exclusive() const { return exclusive_; }

    // Whether this window system lets one window take the whole keyboard.
    static bool ExclusivePossible();

  signals:
    void KeyCaptured(kestrava::CapturedKey key);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void TryGrab();
    void ReleaseGrab();
    bool IsOurs(QObject* watched) const;
    bool Capture(QEvent* event);

    QPointer<QWidget> window_;
    QTimer grabRetry_;
    int grabTries_ = 0;
    bool installed_ = false;
    bool exclusive_ = false;
};

}  // namespace kestrava
