#pragma once
// SIGTERM and SIGINT (a session ending, a service manager, Ctrl+C) reach a program as an event on
// its main thread, so it ends the way a quit message ends it: its endpoint closed and removed,
// its other programs told. Without this the default action kills it on the spot.

#include <QObject>

namespace kestrava {

class EndSignals final : public QObject {
    Q_OBJECT
  public:
    // One per program, made after the application object; it catches the signals until it is
    // destroyed, and a signal that comes before the event loop runs is delivered once it does.
    explicit EndSignals(QObject* parent = nullptr);
    ~EndSignals() override;

  signals:
    void ended();
};

}  // namespace kestrava
