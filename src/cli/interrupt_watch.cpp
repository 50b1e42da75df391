// SPDX-License-Identifier: GPL-3.0-or-later
#include "interrupt_watch.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace paceloom::cli {

namespace {

// Written by the stop signals' handler, read by the event loop.
int interruptPipe[2] = {-1, -1};

extern "C" void onInterrupt(int)
{
    // A signal can land between a failed call and the code that reads errno, and the write below
    // may change it, so the old value is put back.
    const int saved = errno;
    const char byte = 1;
    // A full pipe fails here instead of blocking; the bytes already waiting wake the loop.
    [[maybe_unused]] const ssize_t n = ::write(interruptPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

InterruptWatch::InterruptWatch(std::function<void()> onInterrupt) : m_onInterrupt(std::move(onInterrupt))
{
    // Without a pipe no handler is installed, and the signals keep the action they had.
    if (::pipe2(interruptPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = &paceloom::cli::onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (std::size_t i = 0; i < stopSignals.size(); ++i)
        m_installed[i] = ::sigaction(stopSignals[i], &action, &m_previous[i]) == 0;
    m_notifier = std::make_unique<QSocketNotifier>(interruptPipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
        char byte;
        // Emptied in full, so signals that arrived close together give one callback.
        while (::read(interruptPipe[0], &byte, 1) > 0) { }
        m_onInterrupt();
    });
}

InterruptWatch::~InterruptWatch()
{
    // Signal actions go back first: a handler still installed could write to a descriptor already
    // closed.
    for (std::size_t i = 0; i < stopSignals.size(); ++i) {
        if (m_installed[i])
            ::sigaction(stopSignals[i], &m_previous[i], nullptr);
    }
    m_notifier.reset();
    for (int &fd : interruptPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

}  // namespace paceloom::cli
