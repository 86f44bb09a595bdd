#pragma once
// One compositor's report of the focused window's process, kept up to date from its events.

#include <QObject>

namespace kestrava {

class FocusSource : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    bool Answering() const { return answering_; }
    // The focused window's process, 0 when no window has the focus; meaningful while Answering().
    qint64 FocusedPid() const { return pid_; }

  signals:
    void focusChanged();

  protected:
    void Report(qint64 pid) {
        const bool news = !answering_ || pid != pid_;
        answering_ = true;
        pid_ = pid;
        if (news) emit focusChanged();
    }
    void Lost() {
        if (!answering_) return;
        answering_ = false;
        pid_ = 0;
        emit focusChanged();
    }

  private:
    bool answering_ = false;
    qint64 pid_ = 0;
};

}  // namespace kestrava
