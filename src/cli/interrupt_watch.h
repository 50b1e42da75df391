// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl-C, SIGTERM (kill, a service manager) and SIGHUP (the terminal closed) while the tool writes:
// they ask it to stop after the workout in progress rather than end it halfway. Each handler is
// reset by its first use, so a second signal of the same kind ends the process at once (every
// file and save is atomic).
#pragma once

#include <QSocketNotifier>

#include <array>
#include <csignal>
#include <functional>
#include <memory>

namespace paceloom::cli {

constexpr std::array stopSignals{SIGINT, SIGTERM, SIGHUP};

// From construction to destruction a stop signal calls `onInterrupt` on this thread's event loop.
class InterruptWatch {
public:
    explicit InterruptWatch(std::function<void()> onInterrupt);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch &) = delete;
    InterruptWatch &operator=(const InterruptWatch &) = delete;

private:
    std::function<void()> m_onInterrupt;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::array<struct sigaction, stopSignals.size()> m_previous = {};
    std::array<bool, stopSignals.size()> m_installed = {};
};

}  // namespace paceloom::cli
