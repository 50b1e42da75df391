// SPDX-License-Identifier: GPL-3.0-or-later
// A signal handler may only make async-signal-safe calls: it writes one byte to a socket pair,
// and a notifier on the main thread reads it there, as Qt's documentation for Unix signals does.
#include "quit_signals.h"

#include <QObject>
#include <QSocketNotifier>

#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace paceloom::QuitSignals {

namespace {

int wakeFds[2] = {-1, -1};

void onSignal(int number)
{
    // From now on the default action: a second signal ends an app that hangs while closing.
    std::signal(number, SIG_DFL);
    const char byte = char(number);
    [[maybe_unused]] const ssize_t n = ::write(wakeFds[0], &byte, 1);
}

}  // namespace

void install(QObject *context, std::function<void()> quit)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wakeFds) != 0)
        return;  // the default actions stay
    auto *notifier = new QSocketNotifier(wakeFds[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [notifier, quit = std::move(quit)] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(wakeFds[1], &byte, 1);
        notifier->setEnabled(false);
        quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGHUP})
        ::sigaction(number, &action, nullptr);
}

}  // namespace paceloom::QuitSignals
