#pragma once
// The key capture as the configurator's dialogs use it: every captured key event is posted to
// the target window as WM_HOOKED_KEY (virtual key, flags bit 0 extended, bit 7 released).

#include <QObject>
#include <QPointer>

class QWidget;

namespace kestrava {

class KeyCapture;
struct CapturedKey;

class KeyCaptureHook : public QObject {
    Q_OBJECT
  public:
    // Lives as long as target.
    explicit KeyCaptureHook(QWidget* target);

    bool Install();  // true when no other program sees the keys
    void Remove();   // harmless when not installed
    bool Installed() const;

  private:
    void Post(const CapturedKey& key);

    QWidget* target_;
    QPointer<KeyCapture> capture_;
};

}  // namespace kestrava
