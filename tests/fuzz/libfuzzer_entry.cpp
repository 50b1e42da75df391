// SPDX-License-Identifier: GPL-3.0-or-later
// The libFuzzer entry for a clang build (-DPACELOOM_LIBFUZZER=ON): one program per target, named
// by PACELOOM_FUZZ_TARGET. A Finding ends the run as libFuzzer's own crash would.
#include "fuzz_targets.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

using namespace paceloom::fuzz;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const Target *target = findTarget(QString::fromLatin1(PACELOOM_FUZZ_TARGET));
    if (!target) {
        std::fprintf(stderr, "unknown fuzz target %s\n", PACELOOM_FUZZ_TARGET);
        std::abort();
    }
    try {
        target->run(data, size);
    } catch (const Finding &f) {
        std::fprintf(stderr, "finding: %s\n", f.what());
        std::abort();
    }
    return 0;
}
