#pragma once

#include <QObject>

class QSocketNotifier;

namespace mosvik {

// Turns SIGTERM and SIGHUP (the system shutting down, a logout, a closed terminal, a plain `kill`)
// into the Received signal, delivered by the event loop, so the program can keep what it must
// before it ends. One at a time in a process; while it lives the two signals no longer end the
// program by themselves.
class TerminationSignals : public QObject {
    Q_OBJECT
  public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // Ends the process the way the signal would have, once the receiver has done its part.
    [[noreturn]] static void EndAs(int signal);

  signals:
    void Received(int signal);

  private:
    QSocketNotifier* Notifier = nullptr;
};

} // namespace mosvik
