#pragma once
// The program in front as the desktop reports it: events from the compositor where it has an
// interface for them, X11 EWMH otherwise.

#include <QObject>

#include <memory>

#include "platform/ForegroundBackend.h"
#include "platform/ForegroundProgram.h"

namespace kestrava {

class FocusSource;

class ForegroundWatch : public QObject {
    Q_OBJECT
  public:
    // Starts listening to the backend the session calls for, on the session bus where it needs one.
    explicit ForegroundWatch(const SessionSignals& session, QObject* parent = nullptr);
    // Listens to the given source; X11 when it is null.
    ForegroundWatch(ForegroundBackend backend, std::unique_ptr<FocusSource> source,
                    QObject* parent = nullptr);
    ~ForegroundWatch() override;

    ForegroundBackend Backend() const { return backend_; }
    // Whether the compositor answers now; while it does not, Current() asks X11 (XWayland).
    bool Answering() const;
    ForegroundProgramInfo Current() const;

  signals:
    // The compositor reported another window in front, or stopped answering.
    void changed();

  private:
    void Listen();

    ForegroundBackend backend_;
    std::unique_ptr<FocusSource> source_;
};

// What kestrava-doctor shows: the backend, whether the desktop's side of it is there (the
// compositor's socket answers, KWin's scripting interface is on the bus, the GNOME Shell extension
// is on) and the program seen in front. Waits up to waitMs for a compositor's first answer.
struct ForegroundProbe {
    ForegroundBackend backend = ForegroundBackend::X11;
    bool desktopReady = false;
    ForegroundProgramInfo front;
};
ForegroundProbe ProbeForeground(const SessionSignals& session, int waitMs);

}  // namespace kestrava
