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
    // The Steam game in front where the desktop names it (gamescope), else 0.
    quint32 FocusedAppId() const { return appId_; }

  signals:
    void focusChanged();

  protected:
    void Report(qint64 pid, quint32 appId = 0) {
        const bool news = !answering_ || pid != pid_ || appId != appId_;
        answering_ = true;
        pid_ = pid;
        appId_ = appId;
        if (news) emit focusChanged();
    }
    void Lost() {
        if (!answering_) return;
        answering_ = false;
        pid_ = 0;
        appId_ = 0;
        emit focusChanged();
    }

  private:
    bool answering_ = false;
    qint64 pid_ = 0;
    quint32 appId_ = 0;
};

}  // namespace kestrava
