// SPDX-License-Identifier: MIT
#include "operations.h"

#include "backends/fake/fakedevice.h"
#include "backends/fake/fakemanager.h"
#include "devicemanager_p.h"

#include <Corvane/Device>
#include <Corvane/DeviceNotifier>
#include <Corvane/FakeMachine>
#include <Corvane/StorageAccess>
#include <Corvane/StorageDrive>
#include <Corvane/StorageVolume>
#include <Corvane/DeviceModel>
#include <Corvane/DeviceTreeModel>
#include <Corvane/Predicate>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QXmlStreamReader>
#include <QtXml/QDomDocument>

#include <cstdio>

using Corvane::Device;
using Corvane::DeviceInterface;
using Corvane::DeviceManagerPrivate;
using Corvane::Predicate;
using Corvane::Backends::Fake::FakeDevice;
using Corvane::Backends::Fake::FakeManager;
using Harness::Sample;
using Harness::keep;
using Harness::timed;

namespace Operations {

namespace {

// Drops the thread's manager and builds a new one over the machine file, so that the next
// device operation is the first in this thread. Untimed.
FakeManager *freshManager()
{
    DeviceManagerPrivate::resetThreadManager();
    // Parts released by facades are deleted later; run those deletions now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // This stays outside timed(), so a benchmark that starts here doesn't count the load. The
    // machine file comes from the environment variable that runAll() and measureMemory() set,
    // which therefore has to be in place before the first call.
    Corvane::DeviceNotifier::instance();
    // The pointer belongs to the current thread manager and lasts only until the next reset. A
    // benchmark that calls freshManager() inside its samples must therefore not use a pointer it
    // got earlier.
    return qobject_cast<FakeManager *>(DeviceManagerPrivate::self()->backends().value(0));
}

// Matches whole items of a comma-separated list, case-sensitively and without trimming:
// "StorageVolume,Block" has "StorageVolume" but not "Storage". Splitting a view avoids allocating
// a string for each item, which keeps the hand-written baselines lean.
bool listHas(const QString &list, QLatin1String name)
{
    for (QStringView item : QStringView(list).split(u','))
        if (item == name)
            return true;
    return false;
}

bool offers(const FakeDevice *device, QLatin1String type)
{
    return listHas(device->property(QStringLiteral("interfaces")).toString(), type);
}

// Shared by the query, parse and model benchmarks. Its meaning is repeated by hand in
// mountableVolumesByHand() and in the baseline of parse(), so a change here has to be made there
// too.
const QString volumeQuery =
        QStringLiteral("[StorageVolume.usage == 'FileSystem' AND IS StorageAccess]");

// What the volume query selects, done by hand on the property maps.
QList<FakeDevice *> mountableVolumesByHand(FakeManager *manager)
{
    QList<FakeDevice *> devices;
    const QStringList udis = manager->allUdis();
    for (const QString &udi : udis) {
        FakeDevice *device = manager->lookupDevice(udi);
        const QString interfaces = device->property(QStringLiteral("interfaces")).toString();
        // The raw property map spells the usage "filesystem", while the query uses the enumerator
        // spelling 'FileSystem'; both select the same volumes.
        if (listHas(interfaces, QLatin1String("StorageVolume"))
            && listHas(interfaces, QLatin1String("StorageAccess"))
            && device->property(QStringLiteral("usage")).toString() == QLatin1String("filesystem"))
            devices.append(device);
    }
    return devices;
}

// Runs the benchmarks over one machine file. Each method prepares its state untimed, measures the
// library and a hand-written baseline, and passes both figures to the reporter. Only m_agreed
// carries over from one method to the next, besides the thread's manager, which they replace
// through freshManager().
class Runner
{
public:
    Runner(const QString &file, const MachineGenerator::Summary &summary,
           const Harness::Options &options, const Reporter &report)
        : m_file(file), m_summary(summary), m_options(options), m_report(report)
    {
    }

    // The callable is one sample: it may do setup and cleanup of its own, and only what it wraps
    // in timed() counts. It has to be repeatable, since it can be called many times.
    double measure(const std::function<Sample()> &sample)
    {
        return Harness::bestPerOperation(sample, m_options);
    }

    // Pass false for perDevice when the figure is for a single call or change instead of a pass
    // over the machine.
    void report(const QString &name, double ns, double baselineNs, bool perDevice = true)
    {
        m_report({name, ns, baselineNs, perDevice});
    }

    // A baseline is only worth comparing with when it computes the same answer.
    void check(bool same, const char *what)
    {
        if (same)
            return;
        std::fprintf(stderr, "corvane-bench: %s: the baseline disagrees with the library\n", what);
        // Nothing sets this back to true, so one disagreement makes runAll() return false, though
        // the remaining benchmarks still run and report.
        m_agreed = false;
    }
    bool agreed() const { return m_agreed; }

    void load();
    void allDevices();
    void listFromType();
    void deviceFromUdi();
    void queries();
    void parse();
    void storageAccessFromPath();
    void drivesInUse();
    void models();

private:
    QString m_file;
    MachineGenerator::Summary m_summary;
    Harness::Options m_options;
    Reporter m_report;
    bool m_agreed = true;
};

void Runner::load()
{
    const double ns = measure([this] {
        FakeManager *manager = nullptr;
        // Only the construction is timed. The manager has no parent, so the sample owns it and
        // deletes it after the clock has stopped.
        const Sample sample = timed([&] { manager = new FakeManager(nullptr, m_file); });
        keep(manager);
        delete manager;
        return sample;
    });
    // The floor: a bare stream-reader pass over the file, reading every token and building
    // nothing.
    const double tokens = measure([this] {
        return timed([&] {
            QFile file(m_file);
            if (!file.open(QIODevice::ReadOnly))
                return;
            QXmlStreamReader reader(&file);
            reader.setNamespaceProcessing(false);
            qint64 count = 0;
            // A parse error also makes atEnd() true, so a malformed file ends the loop instead of
            // hanging it.
            while (!reader.atEnd()) {
                reader.readNext();
                ++count;
            }
            // Handing over a value that depends on the whole loop keeps the optimizer from
            // discarding the pass.
            keep(count + reader.hasError());
        });
    });
    // Beside it, reading the file into a document tree and nothing else.
    const double tree = measure([this] {
        return timed([&] {
            QFile file(m_file);
            if (!file.open(QIODevice::ReadOnly))
                return;
            QDomDocument document;
            keep(document.setContent(&file));
        });
    });
    // The same load time is reported twice, once against each baseline.
    report(QStringLiteral("load machine (FakeManager)"), ns, tokens);
    report(QStringLiteral("load machine, beside a QDomDocument parse"), ns, tree);
}

void Runner::allDevices()
{
    FakeManager *manager = freshManager();
    const double ns = measure([] {
        // The list is declared outside the timed callable so that destroying it isn't measured.
        // The other list benchmarks follow the same pattern.
        QList<Device> devices;
        const Sample sample = timed([&] { devices = Device::allDevices(); });
        keep(devices);
        return sample;
    });
    // The least work that visits every device: one lookup per UDI, collecting plain pointers with
    // no Device handles.
    const double baseline = measure([manager] {
        QList<FakeDevice *> devices;
        const Sample sample = timed([&] {
            const QStringList udis = manager->allUdis();
            devices.reserve(udis.size());
            for (const QString &udi : udis)
                devices.append(manager->lookupDevice(udi));
        });
        keep(devices);
        return sample;
    });
    report(QStringLiteral("allDevices()"), ns, baseline);
}

void Runner::listFromType()
{
    FakeManager *manager = freshManager();
    const double ns = measure([] {
        QList<Device> devices;
        const Sample sample = timed(
                [&] { devices = Device::listFromType(DeviceInterface::StorageVolume); });
        keep(devices);
        return sample;
    });
    const double baseline = measure([manager] {
        QList<FakeDevice *> devices;
        const Sample sample = timed([&] {
            const QStringList udis = manager->allUdis();
            for (const QString &udi : udis) {
                FakeDevice *device = manager->lookupDevice(udi);
                // Reads and splits the interface list of every device, with no index by type to
                // help.
                if (offers(device, QLatin1String("StorageVolume")))
                    devices.append(device);
            }
        });
        keep(devices);
        return sample;
    });
    report(QStringLiteral("listFromType(StorageVolume)"), ns, baseline);
}

void Runner::deviceFromUdi()
{
    FakeManager *manager = freshManager();
    const QString udi = MachineGenerator::udiPrefix() + QStringLiteral("/computer");
    // Keeps a handle for this UDI alive throughout, so the timed constructions are for a device
    // already in use. It has to be created after freshManager() to belong to the current manager.
    const Device held(udi);
    // One construction is too short to time alone, so a sample covers 10,000 of them and timed()
    // is told the count.
    constexpr int calls = 10000;
    const double ns = measure([&] {
        return timed(
                [&] {
                    for (int i = 0; i < calls; ++i)
                        keep(Device(udi));
                },
                calls);
    });
    const double baseline = measure([&] {
        return timed(
                [&] {
                    for (int i = 0; i < calls; ++i)
                        keep(manager->lookupDevice(udi));
                },
                calls);
    });
    report(QStringLiteral("Device(udi), cached"), ns, baseline, false);
}

void Runner::queries()
{
    FakeManager *manager = freshManager();
    // Compares counts, not the devices themselves. Including the generator's own count catches the
    // case where query and baseline are wrong in the same way, such as both finding 0 volumes when
    // 40 were generated.
    check(Device::listFromQuery(volumeQuery).size() == mountableVolumesByHand(manager).size()
                  && mountableVolumesByHand(manager).size() == m_summary.fileSystemVolumes,
          "listFromQuery");
    // Has to be measured before the cold query, whose samples replace the manager this pointer
    // belongs to.
    const double baseline = measure([manager] {
        QList<FakeDevice *> devices;
        const Sample sample = timed([&] { devices = mountableVolumesByHand(manager); });
        keep(devices);
        return sample;
    });

    // Cold: the first query of a thread, which creates the handles and facades it inspects.
    const double cold = measure([] {
        // Repeated in every sample, because one query is enough to fill the caches and make the
        // next one warm.
        freshManager();
        QList<Device> devices;
        const Sample sample = timed([&] { devices = Device::listFromQuery(volumeQuery); });
        keep(devices);
        return sample;
    });
    report(QStringLiteral("listFromQuery, cold"), cold, baseline);

    // Warm: the same query again, over the handles and facades the first one left cached.
    freshManager();
    keep(Device::listFromQuery(volumeQuery));
    const double warm = measure([] {
        QList<Device> devices;
        const Sample sample = timed([&] { devices = Device::listFromQuery(volumeQuery); });
        keep(devices);
        return sample;
    });
    report(QStringLiteral("listFromQuery, warm"), warm, baseline);
}

void Runner::parse()
{
    constexpr int calls = 1000;
    const double ns = measure([] {
        return timed(
                [] {
                    for (int i = 0; i < calls; ++i)
                        keep(Predicate::fromString(volumeQuery));
                },
                calls);
    });
    // The same predicate built in code.
    const double baseline = measure([] {
        return timed(
                [] {
                    // Has to stay equivalent to volumeQuery: the usage comparison and the
                    // interface test, joined by AND.
                    for (int i = 0; i < calls; ++i)
                        keep(Predicate(DeviceInterface::StorageVolume, QStringLiteral("usage"),
                                       QStringLiteral("FileSystem"))
                             & Predicate(DeviceInterface::StorageAccess));
                },
                calls);
    });
    report(QStringLiteral("Predicate::fromString"), ns, baseline, false);
}

// The length of mountPath within path when it ends at a directory boundary of path, or -1.
qsizetype heldLength(const QString &path, const QString &mountPath)
{
    // This check also guarantees that path is at least as long as mountPath, which keeps
    // at(length) below in range.
    if (!path.startsWith(mountPath))
        return -1;
    // A trailing slash isn't counted, so "/" gives length 0 and holds every absolute path. For
    // "/mnt/a" the length is 6: "/mnt/a/x" has a slash at index 6 and gives 6, while "/mnt/ab/x"
    // has 'b' there and gives -1.
    const qsizetype length = mountPath.endsWith(u'/') ? mountPath.size() - 1 : mountPath.size();
    return path.size() == length || path.at(length) == u'/' ? length : -1;
}

// Finds the device with the longest mount point holding path, or null if there is none. With "/"
// and "/mnt/a" mounted, "/mnt/a/x" goes to the second in either order: its length 6 replaces the
// root's 0, or the root, 1 character long, is skipped once 6 is reached.
FakeDevice *storageAccessFromPathByHand(FakeManager *manager, const QString &path)
{
    FakeDevice *result = nullptr;
    qsizetype matchLength = 0;
    const QStringList udis = manager->allUdis();
    for (const QString &udi : udis) {
        FakeDevice *device = manager->lookupDevice(udi);
        const QString interfaces = device->property(QStringLiteral("interfaces")).toString();
        if (!listHas(interfaces, QLatin1String("StorageAccess")))
            continue;
        // The usage matters only for devices that are volumes too; storage access without a volume
        // is accepted as it is.
        if (listHas(interfaces, QLatin1String("StorageVolume"))
            && device->property(QStringLiteral("usage")).toString() != QLatin1String("filesystem"))
            continue;
        const QString mountPath = device->property(QStringLiteral("mountPoint")).toString();
        // Skips mount points that can't beat the current match before comparing any text. As
        // matchLength starts at 0, this also drops devices with an empty mount point.
        if (mountPath.size() <= matchLength)
            continue;
        const qsizetype length = heldLength(path, mountPath);
        if (length >= 0) {
            result = device;
            matchLength = length;
        }
    }
    return result;
}

void Runner::storageAccessFromPath()
{
    // Paths below up to 1,000 different mount points, spread over the machine.
    QStringList paths;
    const QStringList &mounts = m_summary.mountPoints;
    const int count = lookedUpPaths(m_summary);
    // Spreads the picks evenly: with 2,500 mount points and a count of 1,000, the indexes run 0,
    // 2, 5 and so on up to 2,497. With 1,000 or fewer, each mount point is used once.
    for (int i = 0; i < count; ++i)
        paths.append(mounts.at(qsizetype(i) * mounts.size() / count)
                     + QStringLiteral("/documents/report.txt"));
    // Without mount points the root is looked up instead, which keeps first(), last() and the
    // modulo below valid.
    if (paths.isEmpty())
        paths.append(QStringLiteral("/"));

    FakeManager *manager = freshManager();
    // The facades the lookup asks for stay cached, as in an application that asks repeatedly.
    for (const QString &path : {paths.first(), paths.last()}) {
        const FakeDevice *expected = storageAccessFromPathByHand(manager, path);
        // A null result by hand counts as a disagreement, and testing it first avoids
        // dereferencing it.
        check(expected && Device::storageAccessFromPath(path).udi() == expected->udi(),
              "storageAccessFromPath");
    }
    qsizetype next = 0;
    const double ns = measure([&] {
        const QString &path = paths.at(next++ % paths.size());
        Device device;
        const Sample sample = timed([&] { device = Device::storageAccessFromPath(path); });
        keep(device);
        return sample;
    });
    // Starts the baseline at the same path as the library, so both go through the paths in the
    // same order.
    next = 0;
    const double baseline = measure([&] {
        const QString &path = paths.at(next++ % paths.size());
        return timed([&] { keep(storageAccessFromPathByHand(manager, path)); });
    });
    report(QStringLiteral("storageAccessFromPath"), ns, baseline);
}

void Runner::drivesInUse()
{
    FakeManager *manager = freshManager();
    QList<Device> drives = Device::listFromType(DeviceInterface::StorageDrive);
    // Each call visits the drive's children only, while the hand-written loop scans every
    // device for them. Past 100 drives the sweep is timed over 100 drives spread over the
    // machine and scaled to all of them.
    const qsizetype sampled = qMin<qsizetype>(drives.size(), sweptDrives(m_summary));
    QList<Corvane::StorageDrive *> facades;
    QStringList sampledUdis;
    for (qsizetype i = 0; i < sampled; ++i) {
        // With 250 drives and 100 sampled, this takes indexes 0, 2, 5 and so on up to 247, and the
        // scale below becomes 2.5.
        Device &drive = drives[i * drives.size() / sampled];
        facades.append(drive.as<Corvane::StorageDrive>());
        sampledUdis.append(drive.udi());
    }
    // Make the storage access facades of the children once, as a first sweep would.
    for (Device &access : Device::listFromType(DeviceInterface::StorageAccess))
        keep(access.as<Corvane::StorageAccess>());

    auto byHand = [manager](const QString &drive) {
        bool inUse = false;
        const QStringList udis = manager->allUdis();
        for (const QString &udi : udis) {
            const FakeDevice *device = manager->lookupDevice(udi);
            // Comparing the parent first means that the interface list is split only for the
            // drive's own children.
            if (device->property(QStringLiteral("parent")).toString() == drive
                && offers(device, QLatin1String("StorageAccess"))
                && device->property(QStringLiteral("isMounted")).toBool())
                inUse = true;
        }
        return inUse;
    };
    int libraryInUse = 0;
    int handInUse = 0;
    for (qsizetype i = 0; i < sampled; ++i) {
        // Each bool adds 0 or 1, and a drive without a facade counts as not in use. The check then
        // compares totals over the sampled drives.
        libraryInUse += facades.at(i) && facades.at(i)->isInUse();
        handInUse += byHand(sampledUdis.at(i));
    }
    check(libraryInUse == handInUse && drives.size() == m_summary.drives, "isInUse");

    // Without drives both loops are empty, and 1.0 avoids dividing by zero.
    const double scale = sampled > 0 ? double(drives.size()) / double(sampled) : 1.0;
    const double ns = measure([&] {
        return timed([&] {
            // as_const keeps the range loop from detaching the Qt list, which could put a copy
            // into the measured time.
            for (const Corvane::StorageDrive *drive : std::as_const(facades))
                keep(drive && drive->isInUse());
        });
    });
    const double baseline = measure([&] {
        return timed([&] {
            for (const QString &drive : std::as_const(sampledUdis))
                keep(byHand(drive));
        });
    });
    report(QStringLiteral("isInUse over every drive"), ns * scale, baseline * scale);
}

// The item models: building them (each reads every device and connects to its facades) beside
// the query or listing a view would make by hand, and one property change reaching a model of
// every device beside the same change with no model listening.
void Runner::models()
{
    const double baseline = measure([] {
        freshManager();
        QList<Device> devices;
        const Sample sample = timed([&] { devices = Device::listFromQuery(volumeQuery); });
        keep(devices);
        return sample;
    });
    const double ns = measure([] {
        freshManager();
        Corvane::DeviceModel *model = nullptr;
        // Only building the model is timed. It is deleted before the sample returns, so it is gone
        // when the next sample resets the manager.
        const Sample sample = timed([&] { model = new Corvane::DeviceModel(volumeQuery); });
        keep(model->rowCount());
        delete model;
        return sample;
    });
    report(QStringLiteral("DeviceModel(volume query), cold"), ns, baseline);

    const double allBaseline = measure([] {
        freshManager();
        QList<Device> devices;
        const Sample sample = timed([&] { devices = Device::allDevices(); });
        keep(devices);
        return sample;
    });
    const double tree = measure([] {
        freshManager();
        Corvane::DeviceTreeModel *model = nullptr;
        const Sample sample = timed([&] { model = new Corvane::DeviceTreeModel; });
        keep(model->rowCount());
        delete model;
        return sample;
    });
    report(QStringLiteral("DeviceTreeModel, cold"), tree, allBaseline);

    freshManager();
    const QString udi = Device::listFromQuery(volumeQuery).value(0).udi();
    bool flip = false;
    auto change = [&] {
        // Alternates between "a" and "b" so that every call really changes the label. The flag
        // carries over between the two measurements, so the first change of the second one also
        // differs from the value left behind.
        flip = !flip;
        return timed([&] {
            Corvane::FakeMachine::setProperty(udi, QStringLiteral("label"),
                                              flip ? QStringLiteral("a") : QStringLiteral("b"));
        });
    };
    // Has to come before the model below is constructed, since from then on every change reaches
    // it.
    const double alone = measure(change);
    Corvane::DeviceModel everything;
    const double watched = measure(change);
    // Confirms that the changed device has a row in the model; otherwise the watched figure
    // wouldn't include an update.
    check(everything.indexOf(udi) >= 0, "DeviceModel");
    report(QStringLiteral("property change, DeviceModel of all"), watched, alone, false);
}

using Benchmark = void (Runner::*)();

// Table order is both the running order and the order of benchmarkNames(). A new benchmark needs
// an entry here, and its name is what the filter of runAll() matches.
const struct
{
    const char *name;
    Benchmark run;
} benchmarks[] = {
    {"load", &Runner::load},
    {"all", &Runner::allDevices},
    {"type", &Runner::listFromType},
    {"udi", &Runner::deviceFromUdi},
    {"query", &Runner::queries},
    {"parse", &Runner::parse},
    {"path", &Runner::storageAccessFromPath},
    {"inuse", &Runner::drivesInUse},
    {"models", &Runner::models},
};

} // namespace

QStringList benchmarkNames()
{
    QStringList names;
    for (const auto &benchmark : benchmarks)
        names.append(QLatin1String(benchmark.name));
    return names;
}

// The benchmark itself uses this limit, so a caller that asks for the count gets the number of
// paths really looked up: 1,000 for 2,500 mount points, 40 for 40.
int lookedUpPaths(const MachineGenerator::Summary &summary)
{
    return int(qMin<qsizetype>(1000, summary.mountPoints.size()));
}

int sweptDrives(const MachineGenerator::Summary &summary)
{
    return qMin(100, summary.drives);
}

bool runAll(const QString &machineFile, const MachineGenerator::Summary &summary,
            const Harness::Options &options, const Reporter &report, const QStringList &only)
{
    // Set before any benchmark runs, because freshManager() passes no file name. The variable
    // applies to the whole process and stays set after the return.
    qputenv("CORVANE_FAKEHW", QFile::encodeName(machineFile));
    Runner runner(machineFile, summary, options, report);
    for (const auto &benchmark : benchmarks) {
        // An empty filter runs everything; a name that isn't in the table selects nothing and
        // raises no error.
        if (only.isEmpty() || only.contains(QLatin1String(benchmark.name)))
            (runner.*benchmark.run)();
    }
    DeviceManagerPrivate::resetThreadManager();
    return runner.agreed();
}

MemoryFigures measureMemory(const QString &machineFile)
{
    qputenv("CORVANE_FAKEHW", QFile::encodeName(machineFile));
    MemoryFigures figures;
    // Read before the notifier is first requested, as that request triggers the load. The thread
    // should have no manager yet, or the load won't fall between the first two readings.
    const Harness::MemoryUse before = Harness::memoryUse();
    Corvane::DeviceNotifier::instance();
    const Harness::MemoryUse loaded = Harness::memoryUse();
    const QList<Device> devices = Device::allDevices();
    const Harness::MemoryUse withHandles = Harness::memoryUse();
    keep(devices);
    // The peak includes memory that was needed only while loading, unlike the heap figures, which
    // count what is still allocated.
    figures.peakBytes = loaded.peakResidentBytes - before.residentBytes;
    figures.loadedHeapBytes = loaded.heapBytes - before.heapBytes;
    // Also counted from the start, so it includes the loaded machine. If the heap grew by 30 MB
    // after loading and 42 MB with handles, the handles account for 12 MB.
    figures.handlesHeapBytes = withHandles.heapBytes - before.heapBytes;
    return figures;
}

} // namespace Operations
