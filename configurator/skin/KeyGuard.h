#pragma once
// Swallows Enter, Escape, Space and F1 for a window and everything inside it, so no key closes
// the window, presses one of its buttons or asks for help.

#include <QObject>
#include <QWidget>

namespace kestrava {

class KeyGuard : public QObject {
  public:
    explicit KeyGuard(QWidget* window);
    ~KeyGuard() override;

    static bool IsGuardedKey(int key);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* window_;
};

}  // namespace kestrava
