// SPDX-License-Identifier: MIT
#include "harness.h"

#include <QtCore/QFile>

#include <malloc.h>

#include <algorithm>
#include <limits>

namespace Harness {

// Turns repeated timed samples into one best time per operation, and reads the process's heap and
// resident memory. Sampling stops at a fixed count when the options give one, otherwise at limits
// of count and time. The heap figure comes from glibc's allocator counters, the resident ones from
// two lines of /proc/self/status, which stay 0 when the file or line is missing.
double bestPerOperation(const std::function<Sample()> &takeSample, const Options &options)
{
    constexpr qint64 enoughTimedNs = 500'000'000;
    constexpr qint64 wallLimitNs = 20'000'000'000;
    constexpr int minimumSamples = 3;
    constexpr int maximumSamples = 500;

    QElapsedTimer wall;
    wall.start();
    double best = std::numeric_limits<double>::infinity();
    qint64 timedNs = 0;
    for (int n = 1;; ++n) {
        const Sample sample = takeSample();
        best = std::min(best, double(sample.nanoseconds) / double(std::max<qint64>(sample.operations, 1)));
        timedNs += sample.nanoseconds;
        if (options.iterations > 0) {
            if (n >= options.iterations)
                break;
            continue;
        }
        // Checked after the sample is taken, so even one very slow sample yields a result.
        if (n >= maximumSamples || wall.nsecsElapsed() > wallLimitNs)
            break;
        if (n >= minimumSamples && timedNs >= enoughTimedNs)
            break;
    }
    return best;
}

namespace {

// A "VmXXX:   1234 kB" line of /proc/self/status, in bytes.
qint64 statusValue(const QByteArray &status, const QByteArray &key)
{
    const qsizetype at = status.indexOf("\n" + key + ":");
    if (at < 0)
        return 0;
    const qsizetype end = status.indexOf('\n', at + 1);
    // Skips the newline, key and colon: "VmRSS:   1234 kB" leaves 1234, which times 1024 gives
    // 1263616.
    const QByteArray line = status.mid(at + key.size() + 2, end - at - key.size() - 2);
    return line.trimmed().split(' ').value(0).toLongLong() * 1024;
}

} // namespace

MemoryUse memoryUse()
{
    MemoryUse use;
    const struct mallinfo2 info = mallinfo2();
    use.heapBytes = qint64(info.uordblks + info.hblkhd);
    QFile file(QStringLiteral("/proc/self/status"));
    if (file.open(QIODevice::ReadOnly)) {
        // The added newline lets a key on the first line match too.
        const QByteArray status = "\n" + file.readAll();
        use.residentBytes = statusValue(status, "VmRSS");
        use.peakResidentBytes = statusValue(status, "VmHWM");
    }
    return use;
}

} // namespace Harness
