// SPDX-License-Identifier: MIT
#ifndef CORVANE_BENCH_OPERATIONS_H
#define CORVANE_BENCH_OPERATIONS_H

#include "harness.h"
#include "machinegenerator.h"

#include <functional>

namespace Operations {

// One measured operation: its time per call and, where there is one, the time of the
// hand-written baseline doing the same work directly on the machine's property maps.
struct Result
{
    QString name;
    double nanoseconds = 0;
    double baselineNanoseconds = -1; // negative: no baseline
    bool perDevice = true; // false for calls whose work does not depend on the machine's size
};

using Reporter = std::function<void(const Result &)>;

// Runs every benchmark on the machine file, which holds the machine that summary describes,
// in the calling thread, reporting each result as soon as it is known. False when a baseline
// gave another answer than the library. A non-empty `only` runs just the benchmarks it names
// (see benchmarkNames()).
bool runAll(const QString &machineFile, const MachineGenerator::Summary &summary,
            const Harness::Options &options, const Reporter &report,
            const QStringList &only = QStringList());

QStringList benchmarkNames();

// The sampling the benchmarks apply to a machine: paths looked up, drives swept.
int lookedUpPaths(const MachineGenerator::Summary &summary);
int sweptDrives(const MachineGenerator::Summary &summary);

// Loads the machine the way an application does and reports the memory it takes.
struct MemoryFigures
{
    qint64 peakBytes = 0; // resident peak while loading, above the resident size before
    qint64 loadedHeapBytes = 0; // heap held by the loaded machine
    qint64 handlesHeapBytes = 0; // heap held after allDevices(), with its handles alive
};

MemoryFigures measureMemory(const QString &machineFile);

} // namespace Operations

#endif
