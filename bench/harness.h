// SPDX-License-Identifier: MIT
#ifndef CORVANE_BENCH_HARNESS_H
#define CORVANE_BENCH_HARNESS_H

#include <QtCore/QElapsedTimer>
#include <QtCore/QString>

#include <functional>
#include <utility>

namespace Harness {

struct Options
{
    // Samples per measurement; 0 takes samples until about half a second has been timed.
    int iterations = 0;
};

// One timed sample: the nanoseconds of its timed part and how many operations that covered.
struct Sample
{
    qint64 nanoseconds = 0;
    qint64 operations = 1;
};

// Times f, which does `operations` operations.
template<typename F>
Sample timed(F &&f, qint64 operations = 1)
{
    QElapsedTimer timer;
    timer.start();
    std::forward<F>(f)();
    return {timer.nsecsElapsed(), operations};
}

// The best time per operation over the samples taken. The best rather than the mean: other
// work on the machine only ever adds time.
double bestPerOperation(const std::function<Sample()> &takeSample, const Options &options);

// Keeps the compiler from dropping the computation of value.
template<typename T>
inline void keep(const T &value)
{
    asm volatile("" : : "r"(&value) : "memory");
}

struct MemoryUse
{
    qint64 heapBytes = 0; // allocated and not freed, as the allocator counts it
    qint64 residentBytes = 0; // VmRSS
    qint64 peakResidentBytes = 0; // VmHWM
};

MemoryUse memoryUse();

} // namespace Harness

#endif
