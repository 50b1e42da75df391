// SPDX-License-Identifier: GPL-3.0-or-later
#include "work_in_flight.h"

#include "health_access.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThreadPool>
#include <QTimer>

namespace paceloom::WorkInFlight {

namespace {

int running = 0;

}  // namespace

void started()
{
    ++running;
}

void ended()
{
    --running;
}

bool settle(HealthAccess &health, std::chrono::milliseconds bound)
{
    const QDeadlineTimer deadline(bound);
    health.close();
    // The tasks end on this thread (their continuations, a batch's next step), so its events run
    // meanwhile; each continuation is an event that wakes the wait, the timer ends it in time.
    QTimer timeUp;
    timeUp.setSingleShot(true);
    timeUp.start(bound);
    while (running > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // What runs on the pool without a model: a batch's last history write, the files of an export.
    return running <= 0 && QThreadPool::globalInstance()->waitForDone(int(deadline.remainingTime()));
}

}  // namespace paceloom::WorkInFlight
