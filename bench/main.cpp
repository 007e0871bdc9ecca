// SPDX-License-Identifier: MIT
// Corvane benchmarks: generates machine files of several sizes and times the library's main
// operations on each, in one child process per size, then prints one table.
//
//   corvane-bench [--sizes 1000,10000,100000] [--iterations N] [--dir DIR]
//
// The children are this program again, in the modes --measure and --memory.

#include "harness.h"
#include "machinegenerator.h"
#include "operations.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QProcess>
#include <QtCore/QSysInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <cstdio>

namespace {

// Acts as driver or as child, depending on the options. For each size the driver writes a machine
// file, then starts this program twice on it, first for memory and then for times, so that neither
// measurement inherits the other's heap. The children answer on stdout in tab-separated lines: one
// "memory" line, or "result" lines closed by "done". The driver parses these into one SizeRun per
// size and prints the tables once all sizes have succeeded. The writing and parsing sides must be
// changed together.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // The machine-file reader announces each load at debug level; that is not news here.
    if (type == QtDebugMsg)
        return;
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Flushes so that the driver's progress lines appear before a long child run begins. In a child
// this is also the channel to the driver, so anything else printed through it must not look like a
// result line.
void out(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Child: times every operation on one machine file and prints one line per result.
int measureMode(const QString &file, int devices, const Harness::Options &options,
                const QStringList &only)
{
    // Rebuilt from the count alone without reading the file, so --devices has to be the number the
    // file was generated with. Otherwise the paths and counts would describe a different machine.
    const MachineGenerator::Summary summary = MachineGenerator::describe(devices);
    // Prints each result as it arrives. The five fields are the word "result", the name, the time,
    // the baseline time and 1 or 0 for a per-device figure; driverMode() checks for exactly that
    // many.
    const bool agreed = Operations::runAll(file, summary, options, [](const Operations::Result &r) {
        out(QStringLiteral("result\t%1\t%2\t%3\t%4")
                    .arg(r.name)
                    .arg(r.nanoseconds, 0, 'f', 1)
                    .arg(r.baselineNanoseconds, 0, 'f', 1)
                    .arg(r.perDevice ? 1 : 0));
    }, only);
    // Leaves without "done" and with a failing status, and the driver then gives up on the whole
    // run.
    if (!agreed)
        return 1;
    // Tells the driver that every operation ran.
    out(QStringLiteral("done"));
    return 0;
}

// Child: loads the machine once and prints the memory it takes.
int memoryMode(const QString &file)
{
    // Runs in a process of its own, so the heap starts out without anything left over from the
    // timings.
    const Operations::MemoryFigures m = Operations::measureMemory(file);
    out(QStringLiteral("memory\t%1\t%2\t%3").arg(m.peakBytes).arg(m.loadedHeapBytes).arg(
            m.handlesHeapBytes));
    return 0;
}

// A negative time marks a missing figure and prints as a dash. The unit is chosen before rounding:
// 1234.5 becomes "1.23 us", while 999.96 is still below 1000 and prints as "1000.0 ns".
QString formatTime(double ns)
{
    if (ns < 0)
        return QStringLiteral("-");
    if (ns < 1e3)
        return QString::number(ns, 'f', 1) + QStringLiteral(" ns");
    if (ns < 1e6)
        return QString::number(ns / 1e3, 'f', 2) + QStringLiteral(" us");
    if (ns < 1e9)
        return QString::number(ns / 1e6, 'f', 2) + QStringLiteral(" ms");
    return QString::number(ns / 1e9, 'f', 2) + QStringLiteral(" s");
}

// Callers pass -1 where there is nothing to compare with; zero prints as a dash too.
QString formatRatio(double ratio)
{
    return ratio > 0 ? QString::number(ratio, 'f', 2) : QStringLiteral("-");
}

// One operation at one size. The negative defaults matter: looking up an absent name in the map
// returns them, and printTable() skips the row by that sign.
struct Figures
{
    double ns = -1;
    double baselineNs = -1;
    bool perDevice = true;
};

// What the driver knows about one size. The map sorts by name, so the list beside it keeps the
// order in which the child reported the operations. Memory figures of -1 print as a dash.
struct SizeRun
{
    int devices = 0;
    MachineGenerator::Summary summary;
    QMap<QString, Figures> results;
    QStringList order;
    qint64 peakBytes = -1;
    qint64 loadedHeapBytes = -1;
    qint64 handlesHeapBytes = -1;
};

// Starts this same executable and waits without a time limit, since a large machine can take long.
// The output is assigned only on success, so callers must not look at it after false.
bool runChild(const QStringList &arguments, QByteArray *output)
{
    QProcess child;
    // Errors of the child go straight to the terminal, while its stdout is kept apart for parsing.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    // Covers a child that could not be started, one that crashed and one that returned an error.
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit
        || child.exitCode() != 0) {
        std::fprintf(stderr, "corvane-bench: %s failed\n", qPrintable(arguments.join(u' ')));
        return false;
    }
    *output = child.readAllStandardOutput();
    return true;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    const QList<QByteArray> fields = file.readAll().split(' ');
    // The first three fields are the averages over 1, 5 and 15 minutes; the rest of the line is
    // dropped.
    return QString::fromLatin1(fields.mid(0, 3).join(' '));
}

// Pads but does not cut, so a name longer than the column pushes the rest of its row to the right.
QString cell(const QString &text, int width)
{
    return text.leftJustified(width);
}

QString rcell(const QString &text, int width)
{
    return text.rightJustified(width);
}

// Groups rows by operation and then by size, so that growth can be read downwards. Divides by the
// device count, which main() has checked to be at least 1.
void printTable(const QList<SizeRun> &runs)
{
    // The union of the names over all sizes, in order of first appearance. The check for
    // duplicates also covers a name that a child reported twice.
    QStringList order;
    for (const SizeRun &run : runs)
        for (const QString &name : run.order)
            if (!order.contains(name))
                order.append(name);

    // The widths here have to match those of the rows below. Passing all the strings in one arg()
    // call replaces the markers in one step, so a percent sign inside a cell is not taken for a
    // marker.
    out(QStringLiteral("%1%2%3%4%5%6%7")
                .arg(cell(QStringLiteral("operation"), 44), rcell(QStringLiteral("devices"), 8),
                     rcell(QStringLiteral("per op"), 11), rcell(QStringLiteral("per device"), 11),
                     rcell(QStringLiteral("ratio"), 7), rcell(QStringLiteral("baseline"), 11),
                     rcell(QStringLiteral("x base"), 8)));
    for (const QString &name : order) {
        double previous = -1;
        for (const SizeRun &run : runs) {
            const Figures f = run.results.value(name);
            // An operation without a figure at this size is left out and does not touch previous,
            // so the next ratio refers to the last size that had one.
            if (f.ns < 0)
                continue;
            // Growth against the size before: 2 ms at 1000 devices and 20 ms at 10000 gives 10.00,
            // which is linear for a tenfold size. The first row of an operation has no predecessor
            // and shows a dash.
            const double ratio = previous > 0 ? f.ns / previous : -1;
            previous = f.ns;
            const QString perDevice =
                    f.perDevice ? formatTime(f.ns / run.devices) : QStringLiteral("-");
            out(QStringLiteral("%1%2%3%4%5%6%7")
                        .arg(cell(name, 44), rcell(QString::number(run.devices), 8),
                             rcell(formatTime(f.ns), 11), rcell(perDevice, 11),
                             rcell(formatRatio(ratio), 7), rcell(formatTime(f.baselineNs), 11),
                             rcell(formatRatio(f.baselineNs > 0 ? f.ns / f.baselineNs : -1), 8)));
        }
    }

    out(QString());
    out(QStringLiteral("%1%2%3%4%5")
                .arg(cell(QStringLiteral("memory per device"), 44),
                     rcell(QStringLiteral("devices"), 8), rcell(QStringLiteral("peak RSS"), 11),
                     rcell(QStringLiteral("loaded heap"), 13),
                     rcell(QStringLiteral("+ handles"), 11)));
    for (const SizeRun &run : runs) {
        // Divides as floating point and rounds to whole bytes: 1500 bytes over 1000 devices prints
        // as "2 B".
        auto perDevice = [&](qint64 bytes) {
            return bytes < 0 ? QStringLiteral("-")
                             : QString::number(double(bytes) / run.devices, 'f', 0)
                               + QStringLiteral(" B");
        };
        out(QStringLiteral("%1%2%3%4%5")
                    .arg(cell(QStringLiteral("machine loaded (allDevices() for + handles)"), 44),
                         rcell(QString::number(run.devices), 8),
                         rcell(perDevice(run.peakBytes), 11),
                         rcell(perDevice(run.loadedHeapBytes), 13),
                         rcell(perDevice(run.handlesHeapBytes), 11)));
    }
}

int driverMode(const QList<int> &sizes, const Harness::Options &options,
               const QString &dirOption, const QStringList &only)
{
    // Created even when --dir is given, but then not used. It removes its files on return, whereas
    // files in a directory named by the user stay there.
    QTemporaryDir temporary;
    const QString dir = dirOption.isEmpty() ? temporary.path() : dirOption;
    if (dirOption.isEmpty() && !temporary.isValid()) {
        std::fprintf(stderr, "corvane-bench: cannot create a temporary directory\n");
        return 1;
    }
    QDir().mkpath(dir);

    out(QStringLiteral("Corvane benchmarks on %1, %2 cores, load average %3 at the start")
                .arg(QSysInfo::prettyProductName())
                .arg(QThread::idealThreadCount())
                .arg(loadAverage()));
    out(QStringLiteral("Times are the best of %1; ratio: time at this size over the previous "
                       "size; x base: time over the hand-written baseline.")
                .arg(options.iterations > 0
                             ? QStringLiteral("%1 sample(s)").arg(options.iterations)
                             : QStringLiteral("the samples taken in about half a second")));

    QList<SizeRun> runs;
    for (int devices : sizes) {
        SizeRun run;
        run.devices = devices;
        // The name contains only the size, so listing a size twice writes the same file again.
        const QString file = dir + QStringLiteral("/machine-%1.xml").arg(devices);
        if (!MachineGenerator::write(file, devices, &run.summary)) {
            std::fprintf(stderr, "corvane-bench: cannot write %s\n", qPrintable(file));
            return 1;
        }
        out(QStringLiteral("machine of %1 devices: %2 drives, %3 storage accesses, %4 file "
                           "system volumes, %5 mounts, %6 MB; %7 paths looked up, isInUse timed "
                           "over %8 drives and scaled to all")
                    .arg(devices)
                    .arg(run.summary.drives)
                    .arg(run.summary.storageAccesses)
                    .arg(run.summary.fileSystemVolumes)
                    .arg(run.summary.mountPoints.size())
                    .arg(QFileInfo(file).size() / 1e6, 0, 'f', 1)
                    .arg(Operations::lookedUpPaths(run.summary))
                    .arg(Operations::sweptDrives(run.summary)));

        QByteArray output;
        if (!runChild({QStringLiteral("--memory"), file}, &output))
            return 1;
        // trimmed() takes off the final newline, which would otherwise stick to the last number.
        const QStringList memory = QString::fromUtf8(output).trimmed().split(u'\t');
        // Also catches a child that succeeded but printed something else, before the fields are
        // used by index.
        if (memory.size() != 4 || memory[0] != QLatin1String("memory")) {
            std::fprintf(stderr, "corvane-bench: no memory figures for %d devices\n", devices);
            return 1;
        }
        run.peakBytes = memory[1].toLongLong();
        run.loadedHeapBytes = memory[2].toLongLong();
        run.handlesHeapBytes = memory[3].toLongLong();

        QStringList measureArguments = {QStringLiteral("--measure"), file,
                                        QStringLiteral("--devices"), QString::number(devices)};
        // Leaving the option out gives the child its own default of 0, which is the timed mode as
        // well.
        if (options.iterations > 0)
            measureArguments << QStringLiteral("--iterations") << QString::number(options.iterations);
        if (!only.isEmpty())
            measureArguments << QStringLiteral("--only") << only.join(u',');
        if (!runChild(measureArguments, &output))
            return 1;
        const QStringList lines = QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts);
        // A second check besides the exit status: without the closing line the list of results may
        // be incomplete, and a table made from it would mislead.
        if (!lines.contains(QLatin1String("done"))) {
            std::fprintf(stderr, "corvane-bench: the run on %d devices stopped early\n", devices);
            return 1;
        }
        for (const QString &line : lines) {
            const QStringList fields = line.split(u'\t');
            // Skips "done" and any other line that is not a result.
            if (fields.size() != 5 || fields[0] != QLatin1String("result"))
                continue;
            run.results.insert(fields[1], {fields[2].toDouble(), fields[3].toDouble(),
                                           fields[4] == QLatin1String("1")});
            run.order.append(fields[1]);
        }
        runs.append(run);
    }
    out(QString());
    // Reached only when each size went through; a failure above returns without a table.
    printTable(runs);
    out(QString());
    out(QStringLiteral("load average %1 at the end").arg(loadAverage()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Installed before the modes are chosen, so it applies to the driver and the children alike.
    qInstallMessageHandler(quietMessages);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times Corvane's operations on generated machines."));
    parser.addHelpOption();
    const QCommandLineOption sizesOption(QStringLiteral("sizes"),
                                         QStringLiteral("Machine sizes in devices, comma-separated."),
                                         QStringLiteral("list"), QStringLiteral("1000,10000,100000"));
    const QCommandLineOption iterationsOption(
            QStringLiteral("iterations"),
            QStringLiteral("Samples per measurement (default: as many as fit in about 0.5 s)."),
            QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption dirOption(
            QStringLiteral("dir"),
            QStringLiteral("Directory for the machine files (default: a temporary one)."),
            QStringLiteral("dir"));
    const QCommandLineOption generateOption(QStringLiteral("generate"),
                                            QStringLiteral("Only write a machine file."),
                                            QStringLiteral("file"));
    const QCommandLineOption measureOption(QStringLiteral("measure"),
                                           QStringLiteral("Child: time the operations on file."),
                                           QStringLiteral("file"));
    const QCommandLineOption memoryOption(QStringLiteral("memory"),
                                          QStringLiteral("Child: measure the memory of file."),
                                          QStringLiteral("file"));
    const QCommandLineOption devicesOption(QStringLiteral("devices"),
                                           QStringLiteral("Devices of the machine (--generate, --measure)."),
                                           QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption onlyOption(
            QStringLiteral("only"),
            QStringLiteral("Run only these benchmarks, comma-separated: %1.")
                    .arg(Operations::benchmarkNames().join(QStringLiteral(", "))),
            QStringLiteral("names"));
    parser.addOptions({sizesOption, iterationsOption, dirOption, generateOption, measureOption,
                       memoryOption, devicesOption, onlyOption});
    // Ends the program itself for --help and for options it does not know.
    parser.process(app);

    const QStringList only = parser.value(onlyOption).split(u',', Qt::SkipEmptyParts);
    // Checked before any mode starts, so that a misspelt name fails at once and not after machines
    // have been generated. Wrong arguments give status 2, failed runs 1.
    for (const QString &name : only) {
        if (!Operations::benchmarkNames().contains(name)) {
            std::fprintf(stderr, "corvane-bench: unknown benchmark '%s'\n", qPrintable(name));
            return 2;
        }
    }

    Harness::Options options;
    // Text that is not a number becomes 0, which selects sampling by time.
    options.iterations = parser.value(iterationsOption).toInt();
    const int devices = parser.value(devicesOption).toInt();

    // The first mode option present wins, in the order generate, measure, memory. With none of
    // them the program is the driver.
    if (parser.isSet(generateOption))
        return MachineGenerator::write(parser.value(generateOption), devices) ? 0 : 1;
    if (parser.isSet(measureOption))
        return measureMode(parser.value(measureOption), devices, options, only);
    if (parser.isSet(memoryOption))
        return memoryMode(parser.value(memoryOption));

    QList<int> sizes;
    // Empty parts are skipped, so "1000,,5000" means two sizes.
    for (const QString &size : parser.value(sizesOption).split(u',', Qt::SkipEmptyParts)) {
        const int n = size.toInt();
        // toInt() gives 0 for text and for numbers too large for an int, so this one check rejects
        // those along with zero and negative sizes. It also guards the divisions in printTable().
        if (n < 1) {
            std::fprintf(stderr, "corvane-bench: bad size '%s'\n", qPrintable(size));
            return 2;
        }
        sizes.append(n);
    }
    // Sizes are run in the order given. The ratio column compares with the size before, so an
    // ascending list reads most naturally.
    return driverMode(sizes, options, parser.value(dirOption), only);
}
