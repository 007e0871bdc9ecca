// SPDX-License-Identifier: MIT
// The Linux backend's benchmark, each figure beside its baseline:
// - on this computer: enumerating every device and reading every facade's values through
//   Corvane against a hand-written libudev loop reading the same values; the whole process of
//   an application's first answer beside lsblk, findmnt and a Qt program that answers nothing;
// - on umockdev testbeds of block devices of several sizes, grown one device at a time: the
//   same enumeration; the latency from a "remove" uevent to deviceRemoved beside the latency
//   from an "add" uevent to deviceAdded; the heap the manager holds per device, with handles
//   and with every facade made, beside a C program's copy of the same properties.
//
//   corvane-linux-bench [--sizes 128,1000,10000] [--events N] [--iterations N] [--runs N]
//
// The program runs itself again under umockdev's preload library when it is not there yet;
// the programs it times for start-up run without it.

#include "blocktestbed.h"
#include "harness.h"

#include "devicemanager_p.h"

#include <Corvane/Device>
#include <Corvane/DeviceNotifier>
#include <Corvane/GenericInterface>
#include <Corvane/Battery>
#include <Corvane/Block>
#include <Corvane/Camera>
#include <Corvane/NetworkShare>
#include <Corvane/OpticalDisc>
#include <Corvane/OpticalDrive>
#include <Corvane/PortableMediaPlayer>
#include <Corvane/Processor>
#include <Corvane/StorageAccess>
#include <Corvane/StorageDrive>
#include <Corvane/StorageVolume>

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QMetaEnum>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <libudev.h>
#include <umockdev.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace Corvane;

namespace {

// Measures the Linux backend in two parts and prints the figures as text. main first restarts the
// process under the preload library, then compares enumeration and start-up on the real computer,
// and only then creates one testbed that grows from size to size. At each size compare,
// hotplugLatency and memoryPerDevice fill a SizeRun, and printTables shows them together at the
// end. The measurements share the thread's Corvane manager and the environment, so they reset the
// manager where they need a fresh one, and the order of the two parts matters.
void out(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    // Stdout is fully buffered when it goes to a file or pipe; flushing each line shows the
    // progress of a long run and keeps the order against stderr.
    std::fflush(stdout);
}

// Reads every getter of every facade the device offers and folds the answers into a number,
// so that none of the reads can be left out.
qulonglong readEverything(const Device &device)
{
    // The sum has no meaning of its own. It is unsigned, so overflow and negative values merely
    // wrap, and what counts is that it depends on the values read.
    qulonglong sum = qHash(device.udi()) + qHash(device.parentUdi()) + qHash(device.vendor())
            + qHash(device.product()) + qHash(device.description()) + qHash(device.icon())
            + qHash(device.emblems().join(QString()));
    // as() gives null for an interface the device does not offer, so each block below runs just
    // for the devices that have it. A getter added to a facade has to be added here too, or its
    // cost is missing from the figure.
    if (const auto *generic = device.as<GenericInterface>())
        sum += generic->allProperties().size();
    if (const auto *block = device.as<Block>())
        sum += block->deviceMajor() + block->deviceMinor() + qHash(block->device());
    if (const auto *drive = device.as<StorageDrive>())
        sum += drive->bus() + drive->driveType() + drive->isRemovable() + drive->isHotpluggable()
                + drive->size();
    if (const auto *optical = device.as<OpticalDrive>())
        sum += optical->supportedMedia().toInt() + optical->readSpeed() + optical->writeSpeed();
    if (const auto *volume = device.as<StorageVolume>())
        sum += volume->isIgnored() + volume->usage() + qHash(volume->fsType())
                + qHash(volume->label()) + qHash(volume->uuid()) + volume->size();
    if (const auto *disc = device.as<OpticalDisc>())
        sum += disc->availableContent().toInt() + disc->discType() + disc->isBlank() + disc->capacity();
    if (const auto *access = device.as<StorageAccess>())
        sum += access->isAccessible() + qHash(access->filePath()) + access->isEncrypted();
    if (const auto *battery = device.as<Battery>())
        sum += battery->isPresent() + battery->chargePercent() + battery->chargeState()
                + battery->timeToEmpty() + battery->timeToFull() + battery->technology()
                + qulonglong(battery->energy() + battery->energyRate() + battery->voltage())
                + qHash(battery->serial());
    if (const auto *processor = device.as<Processor>())
        sum += processor->number() + processor->maxSpeed() + processor->canChangeFrequency()
                + processor->instructionSets().toInt();
    if (const auto *camera = device.as<Camera>())
        sum += camera->supportedProtocols().size();
    if (const auto *player = device.as<PortableMediaPlayer>())
        sum += player->supportedProtocols().size();
    if (const auto *share = device.as<NetworkShare>())
        sum += share->type() + qHash(share->url().toString());
    return sum;
}

// Through Corvane: a new manager enumerates, then every device is read.
qulonglong corvaneRun(int *count)
{
    // Without the reset a manager left from an earlier round could answer, and the enumeration
    // would drop out of the timed part.
    DeviceManagerPrivate::resetThreadManager();
    const QList<Device> devices = Device::allDevices();
    qulonglong sum = 0;
    for (const Device &device : devices)
        sum += readEverything(device);
    *count = int(devices.size());
    // The manager stays alive on return; whoever needs a state without one has to reset it again.
    return sum;
}

// A file that cannot be opened reads as empty, so a computer without some of the DMI files still
// gets through the loop.
QByteArray readFile(const char *path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Converts the leading digits alone: "8:17" gives 8, a word such as "Discharging" gives 0, and so
// does null for a missing attribute. The sum needs the work of a conversion, not an exact value.
unsigned long long number(const char *text)
{
    return text ? std::strtoull(text, nullptr, 10) : 0;
}

// The same values read by hand: the same subsystems enumerated, every property walked, the
// attributes each getter needs read and converted, the mount table and cpuinfo read once.
qulonglong libudevRun(int *count)
{
    // cCopyPerDevice scans the same five subsystems. Change both lists together, or the time and
    // the heap baselines describe different sets of devices.
    static const char *const subsystems[] = {"block", "power_supply", "cpu", "video4linux", "usb"};
    static const char *const blockAttributes[] = {"dev", "size", "removable", "ro",
                                                  "queue/rotational"};
    static const char *const supplyAttributes[] = {
        "type", "present", "online", "status", "scope", "capacity", "capacity_level",
        "energy_now", "energy_full", "energy_full_design", "charge_now", "charge_full",
        "charge_full_design", "power_now", "current_now", "voltage_now", "voltage_min_design",
        "time_to_empty_now", "time_to_full_now", "technology", "serial_number", "manufacturer",
        "model_name", "cycle_count", "temp"};
    // The variable replaces the computer's mount table. main sets it before the testbeds, so there
    // this reads the one-line file written in main instead of /proc/self/mountinfo. The temporary
    // from qgetenv lives until the end of the full expression, long enough for readFile.
    qulonglong sum = qHash(readFile(qgetenv("CORVANE_LINUX_MOUNTINFO").isEmpty()
                                            ? "/proc/self/mountinfo"
                                            : qgetenv("CORVANE_LINUX_MOUNTINFO").constData()));
    sum += qHash(readFile(qgetenv("CORVANE_LINUX_CPUINFO").isEmpty()
                                  ? "/proc/cpuinfo"
                                  : qgetenv("CORVANE_LINUX_CPUINFO").constData()));
    for (const char *name : {"sys_vendor", "product_name", "product_version", "chassis_type"})
        sum += qHash(readFile((QByteArray("/sys/class/dmi/id/") + name).constData()));
    udev *context = udev_new();
    udev_enumerate *enumeration = udev_enumerate_new(context);
    // Several subsystem matches widen the scan: a device is listed when it belongs to one of them.
    for (const char *subsystem : subsystems)
        udev_enumerate_add_match_subsystem(enumeration, subsystem);
    udev_enumerate_scan_devices(enumeration);
    int devices = 0;
    udev_list_entry *entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumeration))
    {
        // The entry's name is the device's sysfs path. Null means that the device could not be
        // opened, for instance because it went away after the scan; it is then neither read nor
        // counted.
        udev_device *device = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
        if (!device)
            continue;
        ++devices;
        sum += std::strlen(udev_device_get_devpath(device));
        const char *devnode = udev_device_get_devnode(device);
        sum += devnode ? std::strlen(devnode) : 0;
        udev_list_entry *property = nullptr;
        // Walking the list makes libudev load the device's properties, which is a main part of the
        // work being compared.
        udev_list_entry_foreach(property, udev_device_get_properties_list_entry(device))
            sum += std::strlen(udev_list_entry_get_value(property));
        const char *subsystem = udev_device_get_subsystem(device);
        if (subsystem && !std::strcmp(subsystem, "block")) {
            // Each attribute is read from sysfs on its first request; those the device lacks come
            // back null and add 0. Partitions, for example, have no "removable" in their testbed
            // records.
            for (const char *name : blockAttributes)
                sum += number(udev_device_get_sysattr_value(device, name));
            sum += number(udev_device_get_property_value(device, "MAJOR"));
            const char *label = udev_device_get_property_value(device, "ID_FS_LABEL");
            sum += label ? std::strlen(label) : 0;
        } else if (subsystem && !std::strcmp(subsystem, "power_supply")) {
            for (const char *name : supplyAttributes)
                sum += number(udev_device_get_sysattr_value(device, name));
        } else if (subsystem && !std::strcmp(subsystem, "cpu")) {
            sum += number(udev_device_get_sysattr_value(device, "cpufreq/cpuinfo_max_freq"));
            sum += number(udev_device_get_sysattr_value(device, "cpufreq/cpuinfo_min_freq"));
        } else if (subsystem && !std::strcmp(subsystem, "usb")) {
            const char *product = udev_device_get_sysattr_value(device, "product");
            sum += product ? std::strlen(product) : 0;
        }
        // The strings fetched above belong to the device and end with it, which is why lengths and
        // numbers are added to the sum before this line.
        udev_device_unref(device);
    }
    udev_enumerate_unref(enumeration);
    udev_unref(context);
    *count = devices;
    return sum;
}

// Best times of both sides and the number of devices each of them saw. The counts come from
// different lists, Corvane's devices and udev's, and need not be equal.
struct Comparison
{
    double corvaneNs = 0;
    double libudevNs = 0;
    int corvaneDevices = 0;
    int udevDevices = 0;
};

// Runs the two sides in turn, so that a slow spell of the machine does not fall on one of them
// alone, and keeps the smallest time of each. The two best times may come from different rounds.
// iterations has to be at least 1, since the times otherwise stay 0 and the ratio has no value;
// main sees to that.
Comparison compare(int iterations)
{
    Comparison result;
    for (int i = 0; i < iterations; ++i) {
        QElapsedTimer timer;
        timer.start();
        // keep makes the sum count as used, so the compiler cannot drop the reads behind it.
        Harness::keep(libudevRun(&result.udevDevices));
        const double hand = double(timer.nsecsElapsed());
        timer.restart();
        Harness::keep(corvaneRun(&result.corvaneDevices));
        const double ours = double(timer.nsecsElapsed());
        // The first round is taken as it is: the fields start at 0, and a minimum with 0 would
        // stay 0.
        result.libudevNs = i == 0 ? hand : std::min(result.libudevNs, hand);
        result.corvaneNs = i == 0 ? ours : std::min(result.corvaneNs, ours);
    }
    return result;
}

// Divides without a check, unlike ratio, and so relies on a comparison of at least one round.
void printComparison(const char *where, const Comparison &c)
{
    out(QStringLiteral("%1: Corvane %2 ms for %3 devices, libudev loop %4 ms for %5 udev "
                       "devices, ratio %6 (goal <= 1.10)")
                .arg(QLatin1String(where))
                .arg(c.corvaneNs / 1e6, 0, 'f', 2)
                .arg(c.corvaneDevices)
                .arg(c.libudevNs / 1e6, 0, 'f', 2)
                .arg(c.udevDevices)
                .arg(c.corvaneNs / c.libudevNs, 0, 'f', 2));
}


// Pads on the left to width and cuts nothing; a longer text pushes the rest of its row to the
// right.
QString column(const QString &text, int width)
{
    return text.rightJustified(width);
}

// Two decimals: 1234567 ns gives "1.23".
QString milliseconds(double ns)
{
    return QString::number(ns / 1e6, 'f', 2);
}

// One decimal: 45678 ns gives "45.7".
QString microseconds(double ns)
{
    return QString::number(ns / 1e3, 'f', 1);
}

// A dash stands for a ratio with a missing side. Callers pass 0 for that: no lsblk on the
// computer, no earlier size to compare with, or no samples.
QString ratio(double a, double b)
{
    return a > 0 && b > 0 ? QString::number(a / b, 'f', 2) : QStringLiteral("-");
}

// ---- start-up of a first answer, whole processes on this computer

struct StartupProgram
{
    QString label;
    // Also tells the bench's own programs from the tools found on the computer, see startup.
    QString path;
    QStringList arguments;
    // Nanoseconds of each whole run, in the order of the runs.
    std::vector<double> samples;
};

// Takes a copy because sorting would disturb the caller's order. With an even number of samples it
// gives the upper of the two middle ones: of 1, 2, 3 and 4 it is 3.
double median(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// With 200 samples the index is 200 * 99 / 100 = 198, the second largest value. Up to 100 samples
// it is the last index, so a short run reports its maximum here.
double percentile99(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
}

// The programs run as a user would run them: without umockdev's library and the bench's
// variables.
QProcessEnvironment plainEnvironment()
{
    // Works on a copy, so the bench's own variables stay set. LD_PRELOAD goes as a whole,
    // including libraries that the caller had put there before the bench added its own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LD_PRELOAD", "UMOCKDEV_DIR", "CORVANE_FAKEHW",
                             "CORVANE_FAKEHW_CONTROL", "CORVANE_LINUX_MOUNTINFO"})
        environment.remove(QLatin1String(name));
    return environment;
}

// The wall time of one whole run, from starting the process to its exit; negative when it
// fails.
double runOnce(const StartupProgram &program, QByteArray *errors = nullptr)
{
    QProcess process;
    // The environment is prepared before the clock starts and is not part of the measured time.
    process.setProcessEnvironment(plainEnvironment());
    // Output goes to the null device, so neither a full pipe nor a terminal slows the program
    // down.
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program.path, program.arguments);
    // This is also false when the program could not be started. After 30 seconds the run counts as
    // failed, and the destructor of process kills what still runs.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return -1;
    const double ns = double(timer.nsecsElapsed());
    // Stderr is fetched after the time was taken, so collecting it costs the sample nothing.
    if (errors)
        *errors = process.readAllStandardError();
    return ns;
}

// The number of shared objects the start-up program loads, as it counts them.
int loadedObjects(const QString &path, const QStringList &arguments)
{
    QByteArray errors;
    // The option is added to the program's own arguments, so the count belongs to the same mode
    // that was timed. This is an extra run whose time goes into no sample.
    StartupProgram program{QString(), path, arguments + QStringList{QStringLiteral("--libraries")}, {}};
    if (runOnce(program, &errors) < 0)
        return -1;
    return errors.trimmed().toInt();
}

// Returns false as soon as one run fails, and main then ends before it builds a testbed. runs has
// to be at least 1, because the smallest sample is read below without a test for an empty list.
bool startup(int runs)
{
    out(QStringLiteral("first answer, whole process (listFromType(StorageAccess) with each "
                       "file path), best and median of %1 runs taken in turn:")
                .arg(runs));
    QList<StartupProgram> programs = {
        {QStringLiteral("Corvane application"), QStringLiteral(CORVANE_BENCH_STARTUP), {}, {}},
        {QStringLiteral("the same, no answer"), QStringLiteral(CORVANE_BENCH_STARTUP),
         {QStringLiteral("--no-answer")}, {}},
        {QStringLiteral("corvane-hw list"), QStringLiteral(CORVANE_BENCH_HW), {QStringLiteral("list")}, {}},
        {QStringLiteral("Qt program, no answer"), QStringLiteral(CORVANE_BENCH_QTONLY), {}, {}},
    };
    // These two come from the computer and may be absent. A missing one is reported and left out,
    // and the benchmark goes on.
    for (const char *tool : {"lsblk", "findmnt"}) {
        const QString path = QStandardPaths::findExecutable(QLatin1String(tool));
        if (path.isEmpty())
            out(QStringLiteral("  %1: not installed, left out (util-linux provides it)")
                        .arg(QLatin1String(tool)));
        else
            programs.append({QLatin1String(tool), path, {}, {}});
    }
    // One round runs each program once. Running all the samples of one program in a row would let
    // a warming cache or a change of clock speed favour some programs over others.
    for (int run = 0; run < runs; ++run) {
        for (StartupProgram &program : programs) {
            const double ns = runOnce(program);
            if (ns < 0) {
                out(QStringLiteral("corvane-linux-bench: %1 failed").arg(program.path));
                return false;
            }
            program.samples.push_back(ns);
        }
    }
    // Stays 0 when lsblk is not installed, which turns the whole "x lsblk" column into dashes.
    double lsblk = 0;
    for (const StartupProgram &program : std::as_const(programs)) {
        if (program.label == QLatin1String("lsblk"))
            lsblk = *std::min_element(program.samples.begin(), program.samples.end());
    }
    out(QStringLiteral("  %1%2%3%4%5")
                .arg(QStringLiteral("program").leftJustified(26), column(QStringLiteral("best ms"), 9),
                     column(QStringLiteral("median ms"), 11), column(QStringLiteral("x lsblk"), 9),
                     column(QStringLiteral("objects"), 9)));
    for (const StartupProgram &program : std::as_const(programs)) {
        const double best = *std::min_element(program.samples.begin(), program.samples.end());
        // Just programs from the bench's directory are asked for their object count. The tools do
        // not know the option, and corvane-hw is excepted by the next line; they show a dash.
        const bool ours = program.path.startsWith(QLatin1String(CORVANE_BENCH_DIR));
        const bool counts = program.path != QLatin1String(CORVANE_BENCH_HW);
        const int objects = ours && counts ? loadedObjects(program.path, program.arguments) : -1;
        out(QStringLiteral("  %1%2%3%4%5")
                    .arg(program.label.leftJustified(26), column(milliseconds(best), 9),
                         column(milliseconds(median(program.samples)), 11),
                         column(ratio(best, lsblk), 9),
                         column(objects >= 0 ? QString::number(objects) : QStringLiteral("-"), 9)));
    }
    out(QStringLiteral("  goal: the Corvane application within 2.00 x lsblk; objects: shared "
                       "objects loaded"));
    return true;
}

// ---- hotplug latency on a testbed

struct Latencies
{
    // Nanoseconds. An event that was not heard in time leaves no sample, so the two lists can be
    // shorter than the number of rounds and differ in length.
    std::vector<double> added;
    std::vector<double> removed;
};

// Waits for flag to be set by a notification, for two seconds at most; the time from start in
// nanoseconds, or a negative value.
double waitFor(const bool &flag, const QElapsedTimer &timer)
{
    // flag is a reference to the caller's variable, which a slot changes while processEvents runs;
    // taken by value it would never appear set here.
    while (!flag && timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The flag decides, not the clock: a notification delivered in the last pass still counts,
    // even when two seconds have gone by.
    return flag ? double(timer.nsecsElapsed()) : -1;
}

// Each round sends a "remove" uevent for a partition, which the manager announces with
// deviceRemoved, and then an "add" uevent for it, announced with deviceAdded. The partitions
// stay in sysfs; the rounds take them in turn across the testbed.
Latencies hotplugLatency(UMockdevTestbed *bed, int devices, int rounds)
{
    DeviceManagerPrivate::resetThreadManager();
    // Handles what is still queued before the slots are connected, so that leftovers do not count
    // as the first answer.
    QCoreApplication::processEvents();
    DeviceNotifier *notifier = DeviceNotifier::instance();
    bool heard = false;
    // The slot sets the flag for whichever device is announced. That works because one event is
    // sent at a time and waited for before the next.
    const QMetaObject::Connection added = QObject::connect(
            notifier, &DeviceNotifier::deviceAdded, [&heard](const QString &) { heard = true; });
    const QMetaObject::Connection removed = QObject::connect(
            notifier, &DeviceNotifier::deviceRemoved, [&heard](const QString &) { heard = true; });
    Latencies latencies;
    // Whole disks only: 128 devices give 42, and the incomplete last disk is left out. At least
    // one, so that the remainder below is defined.
    const int disks = std::max(1, devices / 3);
    for (int round = 0; round < rounds; ++round) {
        // Spread over the machine: a stride coprime with most disk counts.
        const int index = 3 * int((qint64(round) * 7919) % disks) + 1;
        if (index >= devices)
            continue;
        const QByteArray path = BlockTestbed::sysPath(index);
        for (const char *action : {"remove", "add"}) {
            // Cleared before the event is sent; cleared afterwards, it could wipe out the answer.
            heard = false;
            QElapsedTimer timer;
            timer.start();
            // Sending the uevent lies inside the timed span, so the latency includes umockdev's
            // own share.
            umockdev_testbed_uevent(bed, path.constData(), action);
            const double ns = waitFor(heard, timer);
            if (ns >= 0)
                (*action == 'r' ? latencies.removed : latencies.added).push_back(ns);
        }
    }
    // The slots refer to heard on this stack frame. They have to be gone before the function
    // returns, and also before the reset that follows.
    QObject::disconnect(added);
    QObject::disconnect(removed);
    DeviceManagerPrivate::resetThreadManager();
    return latencies;
}

// ---- memory per device

struct Memory
{
    int devices = 0;
    double manager = 0;   // held by the manager after it enumerated
    double handles = 0;   // and a handle held on every device
    double facades = 0;   // and every facade of every device made
    double cCopy = 0;     // a C program's copy of the same properties, per udev device
};

// What a C program keeps when it copies every property and attribute the backend reads of
// every device of the same scan: each name and value with strdup, an array of them per device,
// the device's path and node.
double cCopyPerDevice()
{
    struct CProperty
    {
        char *name;
        char *value;
    };
    struct CDevice
    {
        char *syspath;
        char *devnode;
        CProperty *properties;
        size_t count;
    };
    static const char *const blockAttributes[] = {"dev", "size", "removable", "ro",
                                                  "queue/rotational"};
    // Read before the udev context exists. Context, enumeration and devices are all released again
    // before the second reading, which leaves the copies as the difference.
    const qint64 before = Harness::memoryUse().heapBytes;
    udev *context = udev_new();
    udev_enumerate *enumeration = udev_enumerate_new(context);
    for (const char *subsystem : {"block", "power_supply", "cpu", "video4linux", "usb"})
        udev_enumerate_add_match_subsystem(enumeration, subsystem);
    udev_enumerate_scan_devices(enumeration);
    std::vector<CDevice> devices;
    udev_list_entry *entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumeration))
    {
        udev_device *device = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
        if (!device)
            continue;
        // Collects the copies while their number is unknown. It is freed at the end of each pass,
        // so its spare capacity does not reach the result.
        std::vector<CProperty> properties;
        udev_list_entry *property = nullptr;
        udev_list_entry_foreach(property, udev_device_get_properties_list_entry(device))
            properties.push_back({strdup(udev_list_entry_get_name(property)),
                                  strdup(udev_list_entry_get_value(property))});
        // The attributes are asked of every device, whatever its subsystem; those it does not have
        // are skipped and take no memory.
        for (const char *name : blockAttributes) {
            if (const char *value = udev_device_get_sysattr_value(device, name))
                properties.push_back({strdup(name), strdup(value)});
        }
        CDevice copy{strdup(udev_device_get_syspath(device)), nullptr, nullptr, properties.size()};
        if (const char *node = udev_device_get_devnode(device))
            copy.devnode = strdup(node);
        // Allocated at the exact size, as a careful C program would do it. That keeps the baseline
        // small and the comparison strict.
        copy.properties = static_cast<CProperty *>(std::malloc(sizeof(CProperty) * properties.size()));
        std::copy(properties.begin(), properties.end(), copy.properties);
        devices.push_back(copy);
        udev_device_unref(device);
    }
    udev_enumerate_unref(enumeration);
    udev_unref(context);
    // Gives back the vector's growth reserve, which would otherwise be charged to the devices.
    devices.shrink_to_fit();
    const qint64 after = Harness::memoryUse().heapBytes;
    // Freed only after the second reading. Without this the copies would pile up from size to
    // size.
    for (CDevice &device : devices) {
        for (size_t i = 0; i < device.count; ++i) {
            std::free(device.properties[i].name);
            std::free(device.properties[i].value);
        }
        std::free(device.properties);
        std::free(device.syspath);
        std::free(device.devnode);
    }
    // Only the number of elements is used now; the pointers in them are dangling. No devices gives
    // 0 instead of a division by zero.
    return devices.empty() ? 0 : double(after - before) / double(devices.size());
}

// Takes heap readings at growing stages, all against the same starting point, so each figure
// contains the one before it: handles include the manager, and facades include both.
Memory memoryPerDevice()
{
    Memory memory;
    DeviceManagerPrivate::resetThreadManager();
    // Done while no manager exists and before the starting point is read, so neither measurement
    // holds memory of the other.
    memory.cCopy = cCopyPerDevice();
    const qint64 before = Harness::memoryUse().heapBytes;
    // Asking for the notifier brings the manager into being; the next reading therefore shows its
    // cost before a handle is held.
    DeviceNotifier::instance();
    const qint64 loaded = Harness::memoryUse().heapBytes;
    {
        // The inner block ends the handles before the manager is reset below. They have to stay
        // alive until the last reading.
        QList<Device> devices = Device::allDevices();
        memory.devices = int(devices.size());
        const qint64 handles = Harness::memoryUse().heapBytes;
        // Goes through the enum's meta-object, so a new interface type is measured without a
        // change here.
        const QMetaEnum types = QMetaEnum::fromType<DeviceInterface::Type>();
        for (Device &device : devices) {
            // The returned pointer is not needed: the call is made for the facade it creates.
            // Types the device does not offer are asked for as well.
            for (int i = 0; i < types.keyCount(); ++i)
                device.asDeviceInterface(DeviceInterface::Type(types.value(i)));
        }
        const qint64 facades = Harness::memoryUse().heapBytes;
        // Without devices the figures stay 0 and the table shows dashes for their ratios. For
        // example, 1300000 bytes over 1000 devices make 1300.
        if (memory.devices > 0) {
            memory.manager = double(loaded - before) / memory.devices;
            memory.handles = double(handles - before) / memory.devices;
            memory.facades = double(facades - before) / memory.devices;
        }
    }
    DeviceManagerPrivate::resetThreadManager();
    return memory;
}

struct SizeRun
{
    int size = 0;
    Comparison enumeration;
    Latencies latencies;
    Memory memory;
};

// Expects the runs in increasing order of size, because the rem/prev column compares each row with
// the one above it. The goals are only printed; the exit status does not depend on them.
void printTables(const QList<SizeRun> &runs)
{
    out(QString());
    out(QStringLiteral("block: the testbed's block devices; the manager also holds the computer."));
    out(QString());
    out(QStringLiteral("enumerate and read every value (best of the runs):"));
    out(QStringLiteral("  %1%2%3%4").arg(column(QStringLiteral("block"), 8),
                                         column(QStringLiteral("Corvane ms"), 12),
                                         column(QStringLiteral("libudev ms"), 12),
                                         column(QStringLiteral("ratio"), 8)));
    for (const SizeRun &run : runs)
        out(QStringLiteral("  %1%2%3%4").arg(column(QString::number(run.size), 8),
                                             column(milliseconds(run.enumeration.corvaneNs), 12),
                                             column(milliseconds(run.enumeration.libudevNs), 12),
                                             column(ratio(run.enumeration.corvaneNs,
                                                          run.enumeration.libudevNs), 8)));
    out(QStringLiteral("  goal: ratio <= 1.10"));

    out(QString());
    out(QStringLiteral("hotplug latency, uevent to notification, in us (median, 99th percentile):"));
    out(QStringLiteral("  %1%2%3%4%5%6%7%8").arg(column(QStringLiteral("block"), 8),
                                                 column(QStringLiteral("events"), 8),
                                                 column(QStringLiteral("add"), 9),
                                                 column(QStringLiteral("add p99"), 9),
                                                 column(QStringLiteral("remove"), 9),
                                                 column(QStringLiteral("rem. p99"), 9),
                                                 column(QStringLiteral("rem/add"), 9),
                                                 column(QStringLiteral("rem/prev"), 9)));
    // 0 makes ratio print a dash in the first row, which has no smaller size before it.
    double previousRemove = 0;
    for (const SizeRun &run : runs) {
        const double add = median(run.latencies.added);
        const double remove = median(run.latencies.removed);
        // events adds up both directions, so 200 rounds show 400 when every event was heard. All
        // eight texts go into one arg call, which fills them in a single pass and takes nine at
        // most.
        out(QStringLiteral("  %1%2%3%4%5%6%7%8")
                    .arg(column(QString::number(run.size), 8),
                         column(QString::number(run.latencies.added.size()
                                                + run.latencies.removed.size()), 8),
                         column(microseconds(add), 9),
                         column(microseconds(percentile99(run.latencies.added)), 9),
                         column(microseconds(remove), 9),
                         column(microseconds(percentile99(run.latencies.removed)), 9),
                         column(ratio(remove, add), 9), column(ratio(remove, previousRemove), 9)));
        // Set after the row is printed: 120 us at one size and 150 us at the next give 1.25 in the
        // second row.
        previousRemove = remove;
    }
    out(QStringLiteral("  goals: rem/add <= 1.50 at every size; rem/prev <= 1.50 (removal at this "
                       "size over the previous one)"));

    out(QString());
    out(QStringLiteral("heap per device, in bytes:"));
    out(QStringLiteral("  %1%2%3%4%5%6%7").arg(column(QStringLiteral("block"), 8),
                                               column(QStringLiteral("manager"), 9),
                                               column(QStringLiteral("+handles"), 10),
                                               column(QStringLiteral("+facades"), 10),
                                               column(QStringLiteral("C copy"), 9),
                                               column(QStringLiteral("x C copy"), 10),
                                               column(QStringLiteral("facades+"), 10)));
    for (const SizeRun &run : runs) {
        const Memory &m = run.memory;
        // The last column is the facades figure less the manager's, so it includes the handles as
        // well as the facades.
        out(QStringLiteral("  %1%2%3%4%5%6%7")
                    .arg(column(QString::number(run.size), 8),
                         column(QString::number(m.manager, 'f', 0), 9),
                         column(QString::number(m.handles, 'f', 0), 10),
                         column(QString::number(m.facades, 'f', 0), 10),
                         column(QString::number(m.cCopy, 'f', 0), 9),
                         column(ratio(m.manager, m.cCopy), 10),
                         column(QString::number(m.facades - m.manager, 'f', 0), 10)));
    }
    out(QStringLiteral("  goals: x C copy <= 1.30; facades+ (every facade made, over the "
                       "manager's) <= 2048"));
}

} // namespace

int main(int argc, char *argv[])
{
    // The testbed needs umockdev's preload library in this very process.
    const char *preload = std::getenv("LD_PRELOAD");
    // Looks at the variable and not at the loaded libraries. It is set before the restart, so the
    // process restarts itself once at most.
    if (!preload || !std::strstr(preload, "libumockdev-preload")) {
        // Puts the library in front and keeps the caller's own entries: "libfoo.so" becomes
        // "libumockdev-preload.so.0:libfoo.so".
        const QByteArray value = QByteArray("libumockdev-preload.so.0") + (preload ? ":" : "")
                + (preload ? preload : "");
        setenv("LD_PRELOAD", value.constData(), 1);
        // Replaces this process and returns only on failure, so the lines after it are the error
        // path. It comes before QCoreApplication, while argv is still untouched and no Qt state
        // exists.
        execv("/proc/self/exe", argv);
        std::perror("corvane-linux-bench: cannot run itself under umockdev's preload library");
        return 1;
    }

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Benchmarks of the Linux backend."));
    parser.addHelpOption();
    const QCommandLineOption sizesOption(
            QStringLiteral("sizes"),
            QStringLiteral("Block devices of the testbeds, comma-separated (default "
                           "128,1000,10000)."),
            QStringLiteral("list"), QStringLiteral("128,1000,10000"));
    const QCommandLineOption eventsOption(
            QStringLiteral("events"),
            QStringLiteral("Removals and additions timed at each size (default 200 of each)."),
            QStringLiteral("N"), QStringLiteral("200"));
    const QCommandLineOption iterationsOption(
            QStringLiteral("iterations"),
            QStringLiteral("Runs of each enumeration; the best counts (default 3)."),
            QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption runsOption(
            QStringLiteral("runs"),
            QStringLiteral("Runs of each start-up program (default 20)."), QStringLiteral("N"),
            QStringLiteral("20"));
    parser.addOptions({sizesOption, eventsOption, iterationsOption, runsOption});
    parser.process(app);
    QList<int> sizes;
    for (const QString &size : parser.value(sizesOption).split(u',', Qt::SkipEmptyParts)) {
        const int n = size.toInt();
        // Text that is no number converts to 0 and is refused here as well. Sizes have to increase
        // because the one testbed only grows; 3 is the smallest that holds a complete disk, which
        // hotplugLatency needs to find a partition.
        if (n < 3 || (!sizes.isEmpty() && n <= sizes.constLast())) {
            std::fprintf(stderr, "corvane-linux-bench: sizes are increasing numbers of at "
                                 "least 3, not '%s'\n", qPrintable(size));
            return 2;
        }
        sizes.append(n);
    }
    // Zero, negative numbers and unreadable text all become 1, so the loops below run at least
    // once and have a sample.
    const int events = std::max(1, parser.value(eventsOption).toInt());
    const int iterations = std::max(1, parser.value(iterationsOption).toInt());
    const int runs = std::max(1, parser.value(runsOption).toInt());

    // Has to go before the first manager is made, which happens in compare just below.
    qunsetenv("CORVANE_FAKEHW");
    out(QStringLiteral("== this computer"));
    printComparison("enumerate and read", compare(iterations));
    if (!startup(runs))
        return 1;

    // The directory is deleted with this object, so it lives in main, as long as the measurements
    // that read the file.
    QTemporaryDir scratch;
    QFile mounts(scratch.filePath(QStringLiteral("mountinfo")));
    // One mount, of device 8:1 on /. That is index 1 of the testbed, the first partition of sda,
    // whose record carries the same number.
    if (mounts.open(QIODevice::WriteOnly))
        mounts.write("21 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
    mounts.close();
    // Set after the comparison on this computer, which should read the real mount table.
    qputenv("CORVANE_LINUX_MOUNTINFO", QFile::encodeName(mounts.fileName()));

    out(QString());
    out(QStringLiteral("== umockdev testbeds of block devices (a disk and its two partitions "
                       "at a time), grown one device at a time"));
    // No manager listens while the devices are added: their "add" uevents would fill its
    // socket.
    DeviceManagerPrivate::resetThreadManager();
    // Created only now: from here on the preload library shows this process the testbed's sysfs in
    // place of the computer's.
    UMockdevTestbed *bed = umockdev_testbed_new();
    QList<SizeRun> results;
    // The number of devices already in the testbed and so the index of the next one. The default
    // sizes add 0 to 127, 128 to 999 and 1000 to 9999; a step may end within a disk, and the next
    // one goes on with its missing partition.
    int built = 0;
    for (int size : std::as_const(sizes)) {
        QElapsedTimer growing;
        growing.start();
        if (!BlockTestbed::grow(bed, built, size)) {
            out(QStringLiteral("corvane-linux-bench: umockdev could not add the testbed's devices"));
            return 1;
        }
        out(QStringLiteral("%1 block devices: added in %2 s")
                    .arg(size)
                    .arg(growing.elapsed() / 1000.0, 0, 'f', 1));
        built = size;
        QCoreApplication::processEvents();
        SizeRun run;
        run.size = size;
        run.enumeration = compare(iterations);
        DeviceManagerPrivate::resetThreadManager();
        run.latencies = hotplugLatency(bed, size, events);
        // Comes last because it ends with a reset: no manager is left listening when the next size
        // adds its devices.
        run.memory = memoryPerDevice();
        results.append(run);
    }
    g_object_unref(bed);
    printTables(results);
    // Checked after the tables are printed, so the other figures can still be read. A size that
    // heard no event in one direction makes the program fail, since its latencies of 0 are not
    // measurements.
    for (const SizeRun &run : std::as_const(results)) {
        if (run.latencies.added.empty() || run.latencies.removed.empty()) {
            out(QStringLiteral("corvane-linux-bench: no hotplug event was heard at %1 devices")
                        .arg(run.size));
            return 1;
        }
    }
    return 0;
}
