#pragma once
// One compositor's report of the focused window's process, kept up to date from its events.

#include <QObject>

namespace kestrava {

class FocusSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool Answering() const { return m_answering; }
    // The focused window's process, 0 when no window has the focus; meaningful while Answering().
    qint64 FocusedPid() const { return m_pid; }

signals:
    void focusChanged();

protected:
    void Report(qint64 pid) {
        const bool news = !m_answering || pid != m_pid;
        m_answering = true;
        m_pid = pid;
        if (news) emit focusChanged();
    }
    void Lost() {
        if (!m_answering) return;
        m_answering = false;
        m_pid = 0;
        emit focusChanged();
    }

private:
    bool m_answering = false;
    qint64 m_pid = 0;
};

}  // namespace kestrava
