/*
 * Forwards SIGTERM and SIGHUP to the event loop through a socket pair. The handler writes the
 * signal number into one end, and a socket notifier reads it from the other and emits Received.
 * Because the pair is static, only one instance may exist at a time.
 */
#include "ui/termination_signals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace mosvik {

namespace {

// The handler writes the signal's number into one end; the event loop reads it from the other.
int Pipe[2] = {-1, -1};

void Caught(int signal) {
    // The handler can interrupt code that is about to read errno, and write may change it.
    const int saved = errno;
    const char number = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(Pipe[0], &number, 1);
    errno = saved;
}

void Handle(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls the signal interrupted instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (Pipe[0] >= 0) throw std::logic_error("termination signals are watched already");
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Pipe) != 0)
        throw std::runtime_error("cannot watch termination signals");
    Notifier = new QSocketNotifier(Pipe[1], QSocketNotifier::Read, this);
    connect(Notifier, &QSocketNotifier::activated, this, [this] {
        char number = 0;
        if (::read(Pipe[1], &number, 1) == 1) emit Received(int(number));
    });
    Handle(SIGTERM, Caught);
    Handle(SIGHUP, Caught);
}

TerminationSignals::~TerminationSignals() {
    Handle(SIGTERM, SIG_DFL);
    Handle(SIGHUP, SIG_DFL);
    delete Notifier;
    ::close(Pipe[0]);
    ::close(Pipe[1]);
    Pipe[0] = Pipe[1] = -1;
}

void TerminationSignals::EndAs(int signal) {
    Handle(signal, SIG_DFL);
    ::raise(signal);
    // Reached only if raising the signal did not end the process: SIGTERM (15) exits with 143.
    std::_Exit(128 + signal);
}

} // namespace mosvik
