// SPDX-License-Identifier: MIT
// The Linux backend's benchmark: enumerating every device and reading every facade's values
// through Corvane against a hand-written libudev loop reading the same values, on this
// computer's sysfs and on an umockdev testbed; hotplug latency from a testbed uevent to
// deviceAdded; memory held per device beside the fake backend's.
//
//   corvane-linux-bench [--devices N] [--events N] [--iterations N]
//
// The program runs itself again under umockdev's preload library when it is not there yet.

#include "harness.h"
#include "machinegenerator.h"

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

// Compares Corvane with a plain libudev loop, first on the real sysfs and then on a umockdev
// testbed, and afterwards measures heap per device and hotplug latency. Both sides fold what they
// read into a number that is only kept alive, not compared; what counts is the time taken. The
// steps share process-wide state: environment variables choose the backend and the mount table,
// and the thread's device manager outlives a measurement until it is reset. The order in main()
// therefore matters, and a reset stands between measurements.
void out(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    // Flushed at once so that a heading shows before the long measurement after it, even when
    // stdout is a pipe.
    std::fflush(stdout);
}

// Reads every getter of every facade the device offers and folds the answers into a number,
// so that none of the reads can be left out.
qulonglong readEverything(const Device &device)
{
    // Hashes turn strings into numbers that can be added. Wrap-around in the unsigned sum is
    // harmless, because nobody interprets the result.
    qulonglong sum = qHash(device.udi()) + qHash(device.parentUdi()) + qHash(device.vendor())
            + qHash(device.product()) + qHash(device.description()) + qHash(device.icon())
            + qHash(device.emblems().join(QString()));
    // as<T>() gives null for an interface the device does not offer. Asking for all of them on
    // each device is part of the timed work, so a new facade belongs here as well if it is to be
    // measured.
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
    // Without the reset, the second and later runs would find the manager of the run before and
    // would not time a fresh enumeration.
    DeviceManagerPrivate::resetThreadManager();
    const QList<Device> devices = Device::allDevices();
    qulonglong sum = 0;
    for (const Device &device : devices)
        sum += readEverything(device);
    *count = int(devices.size());
    return sum;
}

// An unreadable or absent file gives an empty array, so a machine without DMI entries, for
// example, still completes the run.
QByteArray readFile(const char *path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// libudev returns null for an absent attribute or property, which counts as 0 here. Text such as
// "Battery" also converts to 0; the read itself is the cost being measured.
unsigned long long number(const char *text)
{
    return text ? std::strtoull(text, nullptr, 10) : 0;
}

// The same values read by hand: the same subsystems enumerated, every property walked, the
// attributes each getter needs read and converted, the mount table and cpuinfo read once.
qulonglong libudevRun(int *count)
{
    static const char *const subsystems[] = {"block", "power_supply", "cpu", "video4linux", "usb"};
    static const char *const blockAttributes[] = {"dev", "size", "removable", "ro",
                                                  "queue/rotational"};
    static const char *const supplyAttributes[] = {
        "type", "present", "online", "status", "scope", "capacity", "capacity_level",
        "energy_now", "energy_full", "energy_full_design", "charge_now", "charge_full",
        "charge_full_design", "power_now", "current_now", "voltage_now", "voltage_min_design",
        "time_to_empty_now", "time_to_full_now", "technology", "serial_number", "manufacturer",
        "model_name", "cycle_count", "temp"};
    // Follows the same variable that main() points at its scratch mount table before the testbed
    // runs. The array returned by qgetenv() lives until the end of the whole statement, so the
    // pointer is still valid inside readFile().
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
    // Several subsystem matches on one enumeration are alternatives: a device is listed when it
    // belongs to any of the five.
    for (const char *subsystem : subsystems)
        udev_enumerate_add_match_subsystem(enumeration, subsystem);
    udev_enumerate_scan_devices(enumeration);
    int devices = 0;
    udev_list_entry *entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumeration))
    {
        udev_device *device = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
        // A device can disappear between the scan and this call. It is then skipped before the
        // counter, so the count covers only devices that were really opened.
        if (!device)
            continue;
        ++devices;
        sum += std::strlen(udev_device_get_devpath(device));
        // Null for devices without a node in /dev, such as batteries and processors.
        const char *devnode = udev_device_get_devnode(device);
        sum += devnode ? std::strlen(devnode) : 0;
        udev_list_entry *property = nullptr;
        // Walking the whole property list is the counterpart of allProperties() in
        // readEverything().
        udev_list_entry_foreach(property, udev_device_get_properties_list_entry(device))
            sum += std::strlen(udev_list_entry_get_value(property));
        const char *subsystem = udev_device_get_subsystem(device);
        // The branches read only what matters for the device's own subsystem. Devices of
        // video4linux have no branch, since their properties were already walked above.
        if (subsystem && !std::strcmp(subsystem, "block")) {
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
        // The strings fetched above belong to the device, so the release has to come after their
        // last use.
        udev_device_unref(device);
    }
    // The enumeration owns the list being walked, including the syspath names, and can only go
    // once the loop has ended.
    udev_enumerate_unref(enumeration);
    udev_unref(context);
    *count = devices;
    return sum;
}

// Best times of both sides in nanoseconds. The counts describe different sets, the devices Corvane
// presents and the udev devices opened by the loop, so they need not agree.
struct Comparison
{
    double corvaneNs = 0;
    double libudevNs = 0;
    int corvaneDevices = 0;
    int udevDevices = 0;
};

// Runs both sides back to back in each round, so that a change in machine load tends to touch
// both. Needs at least one iteration, which main() ensures; with none the times would stay 0 and
// the printed ratio would have no meaning.
Comparison compare(int iterations)
{
    Comparison result;
    for (int i = 0; i < iterations; ++i) {
        QElapsedTimer timer;
        timer.start();
        // keep() makes the sum count as used, so the compiler cannot drop the work behind it.
        Harness::keep(libudevRun(&result.udevDevices));
        const double hand = double(timer.nsecsElapsed());
        timer.restart();
        Harness::keep(corvaneRun(&result.corvaneDevices));
        const double ours = double(timer.nsecsElapsed());
        // The first round is stored as it is, because the initial 0 would win every std::min().
        // With rounds of 5, 4 and 6 ms the result goes 5, 4, 4. The two minima may come from
        // different rounds.
        result.libudevNs = i == 0 ? hand : std::min(result.libudevNs, hand);
        result.corvaneNs = i == 0 ? ours : std::min(result.corvaneNs, ours);
    }
    return result;
}

// The goal is only printed for the reader; a ratio above it does not change the exit status. For
// example, 2600000 ns against 2000000 ns prints as 2.60 ms, 2.00 ms and ratio 1.30.
void printComparison(const char *where, const Comparison &c)
{
    out(QStringLiteral("%1: Corvane %2 ms for %3 devices, libudev loop %4 ms for %5 udev "
                       "devices, ratio %6 (goal <= 1.30)")
                .arg(QLatin1String(where))
                .arg(c.corvaneNs / 1e6, 0, 'f', 2)
                .arg(c.corvaneDevices)
                .arg(c.libudevNs / 1e6, 0, 'f', 2)
                .arg(c.udevDevices)
                .arg(c.corvaneNs / c.libudevNs, 0, 'f', 2));
}

// A testbed record of about count kept devices: disks with two partitions, processors,
// batteries, webcams and media players.
QByteArray testbedRecord(int count)
{
    QByteArray record;
    int made = 0;
    // The count is checked between groups, so the last group is always whole: 1200 gives 200
    // groups, while 10 gives two groups and 12 devices.
    for (int group = 0; made < count; ++group) {
        // In umockdev's text format a P line opens a device, E lines are udev properties, A lines
        // are sysfs attributes, and an empty line ends the device. Leaving out that empty line
        // would run two devices together.
        const QByteArray disk = "/devices/pci0000:00/0000:00:17.0/ata" + QByteArray::number(group)
                + "/host0/target0:0:0/0:0:0:0/block/sd" + QByteArray::number(group);
        // Sixteen minors per disk leave room for its partitions: group 3 has 48 for the disk, then
        // 49 and 50. The size attribute counts 512-byte sectors, so 1000000 means 512 MB.
        record += "P: " + disk + "\nE: SUBSYSTEM=block\nE: DEVTYPE=disk\nE: DEVNAME=/dev/sd"
                + QByteArray::number(group) + "\nE: MAJOR=8\nE: MINOR=" + QByteArray::number(group * 16)
                + "\nE: ID_BUS=ata\nE: ID_MODEL=Bench_Disk\nE: ID_PART_TABLE_TYPE=gpt\n"
                  "A: size=1000000\nA: removable=0\nA: queue/rotational=0\n\n";
        for (int part = 1; part <= 2; ++part)
            record += "P: " + disk + "/sd" + QByteArray::number(group) + "p" + QByteArray::number(part)
                    + "\nE: SUBSYSTEM=block\nE: DEVTYPE=partition\nE: MAJOR=8\nE: MINOR="
                    + QByteArray::number(group * 16 + part)
                    + "\nE: ID_FS_USAGE=filesystem\nE: ID_FS_TYPE=ext4\nE: ID_FS_LABEL=Part"
                    + QByteArray::number(part) + "\nE: ID_FS_UUID=" + QByteArray::number(group * 3 + part)
                    + "\nA: size=400000\n\n";
        // cpufreq attributes are in kHz, so these are 3 GHz and 800 MHz.
        record += "P: /devices/system/cpu/cpu" + QByteArray::number(group)
                + "\nE: SUBSYSTEM=cpu\nA: cpufreq/cpuinfo_max_freq=3000000\n"
                  "A: cpufreq/cpuinfo_min_freq=800000\n\n";
        // The values agree with each other: 20 of 40 Wh is the stated 50 percent, and a draw of 10
        // W would empty the battery in two hours.
        record += "P: /devices/LNXSYSTM:00/power_supply/BAT" + QByteArray::number(group)
                + "\nE: SUBSYSTEM=power_supply\nA: type=Battery\nA: status=Discharging\n"
                  "A: capacity=50\nA: energy_now=20000000\nA: energy_full=40000000\n"
                  "A: power_now=10000000\nA: voltage_now=12000000\n\n";
        record += "P: /devices/pci0000:00/0000:00:14.0/usb1/1-" + QByteArray::number(group)
                + "/video4linux/video" + QByteArray::number(group)
                + "\nE: SUBSYSTEM=video4linux\nE: ID_V4L_CAPABILITIES=:capture:\n"
                  "E: ID_MODEL=Bench_Camera\n\n";
        // One disk, two partitions, a processor, a battery and a webcam. Keep this in step with
        // the blocks above, or the testbed's size drifts from the count asked for.
        made += 6;
    }
    return record;
}

// Both stay 0 when no event was heard; main() reads a zero median as failure.
struct Latency
{
    double medianNs = 0;
    double p99Ns = 0;
};

// Each round makes a plugged video device a capture device and sends its "change" uevent;
// the manager then announces it with deviceAdded.
Latency hotplugLatency(UMockdevTestbed *bed, int events)
{
    // No manager listens while the devices are plugged: their "add" uevents would fill its
    // socket.
    DeviceManagerPrivate::resetThreadManager();
    // These devices start with no capture capability, so that the later change is what makes a
    // device worth announcing.
    QByteArray record;
    for (int i = 0; i < events; ++i)
        record += "P: /devices/virtual/video4linux/latency" + QByteArray::number(i)
                + "\nE: SUBSYSTEM=video4linux\nE: ID_V4L_CAPABILITIES=:\n\n";
    umockdev_testbed_add_from_string(bed, record.constData(), nullptr);
    // Handles what is already pending, so that it does not fall into the first timed round.
    QCoreApplication::processEvents();

    bool heard = false;
    // Calling instance() here is also what brings the listener back after the reset above. The
    // handler ignores which device was added, which is enough because the rounds run one at a
    // time.
    QObject::connect(DeviceNotifier::instance(), &DeviceNotifier::deviceAdded,
                     [&heard](const QString &) { heard = true; });
    std::vector<double> samples;
    samples.reserve(size_t(events));
    for (int i = 0; i < events; ++i) {
        const QByteArray path = "/sys/devices/virtual/video4linux/latency" + QByteArray::number(i);
        // Done before the timer starts, as setting a property sends no uevent of its own; only the
        // call below does.
        umockdev_testbed_set_property(bed, path.constData(), "ID_V4L_CAPABILITIES", ":capture:");
        // Must be cleared in each round, since a flag left set by the round before would end the
        // wait at once and record a latency near zero.
        heard = false;
        QElapsedTimer timer;
        timer.start();
        umockdev_testbed_uevent(bed, path.constData(), "change");
        // The signal is delivered from this thread's event loop, so waiting means processing
        // events. The 2000 ms bound keeps one lost event from holding up the benchmark.
        while (!heard && timer.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // A round that timed out adds no sample, so it shows in the "heard" count rather than in
        // the latencies.
        if (heard)
            samples.push_back(double(timer.nsecsElapsed()));
    }
    Latency latency;
    if (samples.empty())
        return latency;
    std::sort(samples.begin(), samples.end());
    // The indexes are zero-based: with 1000 samples the median is element 500 and the 99th
    // percentile element 990. For an even count this is the upper of the two middle values.
    latency.medianNs = samples[samples.size() / 2];
    latency.p99Ns = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    out(QStringLiteral("hotplug: %1 of %2 events heard").arg(samples.size()).arg(events));
    return latency;
}

// Heap held by a new manager and its devices, per device.
double heapPerDevice(int *count)
{
    // Drops the old manager before the first reading; freeing it between the two readings would
    // make the difference too small.
    DeviceManagerPrivate::resetThreadManager();
    const qint64 before = Harness::memoryUse().heapBytes;
    DeviceNotifier::instance();
    // Read before allDevices() is called, so the list of handles made for counting is not part of
    // the figure.
    const qint64 after = Harness::memoryUse().heapBytes;
    *count = int(Device::allDevices().size());
    // Also avoids a division by zero when the backend finds no device.
    return *count > 0 ? double(after - before) / *count : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The testbed needs umockdev's preload library in this very process.
    const char *preload = std::getenv("LD_PRELOAD");
    // The dynamic linker reads LD_PRELOAD only when a program starts, so setting it here needs a
    // fresh start of the same program. The second time round the name is found and this block is
    // skipped, which ends the recursion.
    if (!preload || !std::strstr(preload, "libumockdev-preload")) {
        // Keeps libraries that were already preloaded: an existing "libfoo.so" becomes
        // "libumockdev-preload.so.0:libfoo.so".
        const QByteArray value = QByteArray("libumockdev-preload.so.0") + (preload ? ":" : "")
                + (preload ? preload : "");
        setenv("LD_PRELOAD", value.constData(), 1);
        // The arguments are handed on unchanged, before QCoreApplication can take any out. execv()
        // returns only on failure, so the lines after it are the error path.
        execv("/proc/self/exe", argv);
        std::perror("corvane-linux-bench: cannot run itself under umockdev's preload library");
        return 1;
    }

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Benchmarks of the Linux backend."));
    parser.addHelpOption();
    const QCommandLineOption devicesOption(QStringLiteral("devices"),
                                           QStringLiteral("Devices of the testbed (default 1200)."),
                                           QStringLiteral("N"), QStringLiteral("1200"));
    const QCommandLineOption eventsOption(QStringLiteral("events"),
                                          QStringLiteral("Hotplug events timed (default 1000)."),
                                          QStringLiteral("N"), QStringLiteral("1000"));
    const QCommandLineOption iterationsOption(QStringLiteral("iterations"),
                                              QStringLiteral("Runs of each enumeration; the best "
                                                             "counts (default 7)."),
                                              QStringLiteral("N"), QStringLiteral("7"));
    parser.addOptions({devicesOption, eventsOption, iterationsOption});
    parser.process(app);
    // toInt() gives 0 for text that is not a number, so a mistyped or negative value ends up as 1.
    // The functions above rely on counts of at least 1.
    const int deviceCount = std::max(1, parser.value(devicesOption).toInt());
    const int events = std::max(1, parser.value(eventsOption).toInt());
    const int iterations = std::max(1, parser.value(iterationsOption).toInt());

    // An inherited value would select the fake backend. It is set again on purpose near the end,
    // for the memory comparison.
    qunsetenv("CORVANE_FAKEHW");
    out(QStringLiteral("== this computer's sysfs"));
    printComparison("enumerate and read", compare(iterations));

    // Holds the mount table and later the machine file, and removes both when main() returns.
    QTemporaryDir scratch;
    QFile mounts(scratch.filePath(QStringLiteral("mountinfo")));
    if (mounts.open(QIODevice::WriteOnly))
        mounts.write("21 1 8:1 / / rw - ext4 /dev/sd0/p1 rw\n");
    mounts.close();
    // Set only after the first comparison, which should read this computer's real mount table.
    qputenv("CORVANE_LINUX_MOUNTINFO", QFile::encodeName(mounts.fileName()));

    // Created after the first comparison too, because from here on the preload library redirects
    // this process's view of /sys to the testbed.
    UMockdevTestbed *bed = umockdev_testbed_new();
    out(QStringLiteral("== umockdev testbed"));
    const QByteArray record = testbedRecord(deviceCount);
    if (!umockdev_testbed_add_from_string(bed, record.constData(), nullptr)) {
        out(QStringLiteral("corvane-linux-bench: umockdev could not build the testbed"));
        return 1;
    }
    const Comparison onTestbed = compare(iterations);
    printComparison("enumerate and read", onTestbed);
    // The last round of compare() leaves its manager behind.
    DeviceManagerPrivate::resetThreadManager();

    int linuxDevices = 0;
    // Measured before hotplugLatency() plugs its own video devices, which would otherwise enlarge
    // the count.
    const double linuxHeap = heapPerDevice(&linuxDevices);
    DeviceManagerPrivate::resetThreadManager();

    const Latency latency = hotplugLatency(bed, events);
    out(QStringLiteral("hotplug latency, uevent to deviceAdded: median %1 us, 99th percentile "
                       "%2 us (goal: median < 1000 us)")
                .arg(latency.medianNs / 1e3, 0, 'f', 1)
                .arg(latency.p99Ns / 1e3, 0, 'f', 1));
    // The manager goes before the testbed it was listening to.
    DeviceManagerPrivate::resetThreadManager();
    g_object_unref(bed);

    // The fake backend's figure for a machine file of about the same size.
    const QString machine = scratch.filePath(QStringLiteral("machine.xml"));
    int fakeDevices = 0;
    double fakeHeap = 0;
    // Uses the device count just measured, so that fixed costs are spread over about as many
    // devices in both figures. If the file cannot be written, the fake backend's figures print as
    // 0.
    if (MachineGenerator::write(machine, linuxDevices)) {
        qputenv("CORVANE_FAKEHW", QFile::encodeName(machine));
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &m) {
            if (type != QtDebugMsg)
                std::fprintf(stderr, "%s\n", qPrintable(m));
        });
        fakeHeap = heapPerDevice(&fakeDevices);
        DeviceManagerPrivate::resetThreadManager();
    }
    out(QStringLiteral("memory per device held: Linux backend %1 B (%2 devices), fake backend "
                       "%3 B (%4 devices)")
                .arg(linuxHeap, 0, 'f', 0)
                .arg(linuxDevices)
                .arg(fakeHeap, 0, 'f', 0)
                .arg(fakeDevices));
    // Succeeds when at least one hotplug event was heard; the stated goals do not enter into it.
    return latency.medianNs > 0 ? 0 : 1;
}
