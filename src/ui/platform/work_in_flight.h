// SPDX-License-Identifier: GPL-3.0-or-later
// What a quit waits for. The screens' writes and batches run on the thread pool over the stores,
// which must outlive them: the window may go at once, the stores go once the work is done. A
// health write in flight commits or rolls back in its own transaction, a batch stops after the
// workout in progress, and the history entries of both are completed.
#pragma once

#include <chrono>

namespace paceloom {

class HealthAccess;

namespace WorkInFlight {

// A view model's task started or ended (main thread only): a quit waits for every started one.
void started();
void ended();

// Answers an open consent question as dismissed (and every later one), asks the running batches
// to stop, then runs this thread's events until the models' tasks and the thread pool are done.
// False when something still runs after `bound`: the stores cannot go safely then.
bool settle(HealthAccess &health, std::chrono::milliseconds bound);

}  // namespace WorkInFlight

}  // namespace paceloom
