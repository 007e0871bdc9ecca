// SPDX-License-Identifier: MIT
// Load on the device model: many threads, each with its own manager, querying and reading
// facades at once; and one thread that plugs, unplugs and changes devices thousands of times
// while handles, facades and receivers come and go. CORVANE_TEST_SMALL shrinks the run, for
// valgrind. A longer run needs no change here: CORVANE_STRESS_THREADS (default 16) and
// CORVANE_STRESS_SECONDS (default 2) set the threads' load, CORVANE_STRESS_CYCLES (default
// 10000, rounded down to a multiple of 100) the hotplug storm.
#include "backends/fake/fakedevice.h"
#include "backends/fake/fakemanager.h"
#include "devicemanager_p.h"

#include "../common/testmachine.h"
#include "../common/testregistry.h"

#include <Corvane/Device>
#include <Corvane/DeviceNotifier>
#include <Corvane/GenericInterface>

#include <QtCore/QElapsedTimer>
#include <QtCore/QMetaEnum>
#include <QtCore/QMetaProperty>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtTest/QTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace Corvane;
using Corvane::Backends::Fake::FakeManager;
using ChangeMap = QMap<QString, int>;

namespace {

bool smallRun()
{
    return qEnvironmentVariableIsSet("CORVANE_TEST_SMALL");
}

// A positive whole number from the environment variable name, or fallback.
int knob(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

FakeManager *fakeManager()
{
    const QList<QObject *> backends = DeviceManagerPrivate::self()->backends();
    return backends.isEmpty() ? nullptr : qobject_cast<FakeManager *>(backends.constFirst());
}

const QMetaEnum interfaceTypes = QMetaEnum::fromType<DeviceInterface::Type>();

// Reads every accessor of a device and every readable property of each facade it offers.
// Returns false when an answer contradicts another.
bool readEverything(Device device)
{
    qsizetype sink = device.udi().size() + device.parentUdi().size() + device.vendor().size()
            + device.product().size() + device.icon().size() + device.emblems().size()
            + device.displayName().size() + device.description().size();
    for (int i = 0; i < interfaceTypes.keyCount(); ++i) {
        const auto type = DeviceInterface::Type(interfaceTypes.value(i));
        const DeviceInterface *facade = device.asDeviceInterface(type);
        if (!facade)
            continue;
        if (!device.isDeviceInterface(type) || !facade->isValid())
            return false;
        const QMetaObject *meta = facade->metaObject();
        for (int p = 0; p < meta->propertyCount(); ++p) {
            if (meta->property(p).isReadable())
                sink += meta->property(p).read(facade).toString().size();
        }
    }
    return sink > 0;
}

// Collects the messages of other threads: the test logger is not made for them.
struct ThreadMessages
{
    static inline std::atomic<int> unexpected{0};
    static inline QMutex mutex;
    static inline QString first;

    static void handler(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtDebugMsg && message.contains(QLatin1String("Parsing fake computer XML")))
            return;
        if (unexpected++ == 0) {
            QMutexLocker locker(&mutex);
            first = message;
        }
    }
};

// Records what it receives, in order.
class Recorder : public QObject
{
    Q_OBJECT
public:
    QStringList events;
    int badChanges = 0;
    // When set, deleted from inside the slot that sees the removal number killAt.
    Recorder *victim = nullptr;
    int killAt = -1;
    qsizetype *victimEnd = nullptr;
    QStringList *victimEvents = nullptr;
    const QStringList *log = nullptr;

public Q_SLOTS:
    void added(const QString &udi) { events.append(QLatin1Char('+') + udi); }
    void removed(const QString &udi)
    {
        events.append(QLatin1Char('-') + udi);
        if (victim && events.size() == killAt) {
            *victimEnd = log->size() - 1;
            *victimEvents = victim->events;
            delete std::exchange(victim, nullptr);
        }
    }
    void nameChanged(const ChangeMap &changes)
    {
        if (changes != ChangeMap{{QStringLiteral("name"), GenericInterface::PropertyModified}})
            ++badChanges;
        events.append(QStringLiteral("~"));
    }
};

} // namespace

class tst_Stress : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void threadsWithTheirOwnManagers();
    void hotplugStorm();
};

void tst_Stress::initTestCase()
{
    // Set once, before any thread starts: changing the environment while threads run is not
    // safe.
    qputenv("CORVANE_FAKEHW", testData(QStringLiteral("machine.xml")).toLocal8Bit());
}

void tst_Stress::cleanupTestCase()
{
    DeviceManagerPrivate::resetThreadManager();
}

void tst_Stress::threadsWithTheirOwnManagers()
{
    const int threadCount = knob("CORVANE_STRESS_THREADS", 16);
    const qint64 duration =
            smallRun() ? 300 : qint64(knob("CORVANE_STRESS_SECONDS", 2)) * 1000;
    std::atomic<int> failures{0};
    std::atomic<int> rounds{0};

    ThreadMessages::unexpected = 0;
    const QtMessageHandler previous = qInstallMessageHandler(ThreadMessages::handler);
    const auto worker = [&](int index) {
        QElapsedTimer clock;
        clock.start();
        const QString mine = fakeUdi(index % 2 ? "acpi_BAT0" : "optical_drive");
        for (int round = 0; clock.elapsed() < duration; ++round) {
            {
                const QList<Device> all = Device::allDevices();
                QList<Device> copies = all;
                if (all.size() != 7)
                    ++failures;
                for (Device &device : copies) {
                    Device copy = device;
                    device = copies.constFirst();
                    if (!readEverything(copy))
                        ++failures;
                }
                for (int i = 0; i < interfaceTypes.keyCount(); ++i) {
                    const auto type = DeviceInterface::Type(interfaceTypes.value(i));
                    for (const Device &device : Device::listFromType(type)) {
                        if (!device.isDeviceInterface(type))
                            ++failures;
                    }
                }

                // A change in this thread's machine is seen here and nowhere else.
                FakeManager *manager = fakeManager();
                manager->unplug(mine);
                if (Device(mine).isValid() || Device::allDevices().size() != 6)
                    ++failures;
                manager->plug(mine);
                if (!Device(mine).isValid())
                    ++failures;
            }
            // Now and then the thread starts over with a new manager that reads the file again.
            if (round % 16 == 15)
                DeviceManagerPrivate::resetThreadManager();
            ++rounds;
        }
    };

    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i)
        threads.emplace_back(worker, i);
    for (std::thread &thread : threads)
        thread.join();
    qInstallMessageHandler(previous);

    QCOMPARE(ThreadMessages::first, QString());
    QCOMPARE(ThreadMessages::unexpected.load(), 0);
    QCOMPARE(failures.load(), 0);
    QVERIFY(rounds >= threadCount);
}

void tst_Stress::hotplugStorm()
{
    const int cycles =
            smallRun() ? 1000 : qMax(100, knob("CORVANE_STRESS_CYCLES", 10000) / 100 * 100);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Parsing fake")));
    DeviceManagerPrivate::resetThreadManager();
    DeviceNotifier *notifier = DeviceNotifier::instance();
    FakeManager *manager = fakeManager();
    QVERIFY(manager);

    const QString steady = fakeUdi("computer");
    QStringList cycled = manager->allUdis();
    cycled.removeOne(steady);

    // What the notifier announced, in order; a receiver must see exactly its slice of it.
    QStringList log;
    struct Watch
    {
        std::unique_ptr<Recorder> recorder;
        qsizetype start = 0;
        qsizetype end = -1;
    };
    std::vector<Watch> watches;
    const auto watch = [&] {
        Watch w{std::make_unique<Recorder>(), log.size()};
        connect(notifier, &DeviceNotifier::deviceAdded, w.recorder.get(), &Recorder::added);
        connect(notifier, &DeviceNotifier::deviceRemoved, w.recorder.get(), &Recorder::removed);
        watches.push_back(std::move(w));
    };
    const auto unwatch = [&](std::size_t index) {
        QCOMPARE(watches[index].recorder->events,
                 log.mid(watches[index].start, log.size() - watches[index].start));
        watches[index].recorder.reset();
        watches[index].end = log.size();
    };
    for (int i = 0; i < 3; ++i)
        watch();

    // One receiver deletes another from inside the same emission, half way through.
    auto *killer = new Recorder;
    connect(notifier, &DeviceNotifier::deviceRemoved, killer, &Recorder::removed);
    qsizetype victimStart = log.size();
    qsizetype victimEnd = -1;
    QStringList victimEvents;
    auto *victim = new Recorder;
    connect(notifier, &DeviceNotifier::deviceRemoved, victim, &Recorder::removed);
    QPointer<Recorder> victimAlive = victim;
    killer->victim = victim;
    killer->killAt = cycles / 2;
    killer->victimEnd = &victimEnd;
    killer->victimEvents = &victimEvents;
    killer->log = &log;

    // The steady device's facade lives through the whole storm and relays every change once.
    Device steadyHandle(steady);
    QPointer<GenericInterface> steadyFacade = steadyHandle.as<GenericInterface>();
    QVERIFY(steadyFacade);
    QList<int> steadyValues;
    bool steadyMapsRight = true;
    connect(steadyFacade, &GenericInterface::propertyChanged, this, [&](const ChangeMap &changes) {
        const int expected = steadyValues.isEmpty() ? GenericInterface::PropertyAdded
                                                    : GenericInterface::PropertyModified;
        steadyMapsRight = steadyMapsRight
                && changes == ChangeMap{{QStringLiteral("counter"), expected}};
        steadyValues.append(steadyFacade->property(QStringLiteral("counter")).toInt());
    });

    QMap<QString, Device> handles;
    QMap<QString, Recorder *> facadeReceivers;
    for (const QString &udi : std::as_const(cycled)) {
        handles.insert(udi, Device(udi));
        facadeReceivers.insert(udi, new Recorder);
    }
    int facadesSeenGone = 0;

    for (int i = 0; i < cycles; ++i) {
        const QString &udi = cycled.at(i % cycled.size());
        // Some handles are dropped and made again; the device must not care.
        if (i % 7 == 0)
            handles[udi] = Device();
        else if (!handles[udi].isValid())
            handles[udi] = Device(udi);
        Device temporary(udi);
        QPointer<GenericInterface> facade = temporary.as<GenericInterface>();
        QVERIFY(facade);
        connect(facade, &GenericInterface::propertyChanged, facadeReceivers[udi],
                &Recorder::nameChanged);

        QVERIFY(manager->lookupDevice(udi)->setProperty(QStringLiteral("name"),
                                                        QString::number(i)));
        QVERIFY(manager->lookupDevice(steady)->setProperty(QStringLiteral("counter"), i));
        QCOMPARE(facade->property(QStringLiteral("name")).toString(), QString::number(i));

        log.append(QLatin1Char('-') + udi);
        manager->unplug(udi);
        if (facade.isNull())
            ++facadesSeenGone;
        QVERIFY(!temporary.isValid());
        log.append(QLatin1Char('+') + udi);
        manager->plug(udi);
        QVERIFY(temporary.isValid());
        QCOMPARE(temporary.product(), QString::number(i));

        // Receivers come and go during the storm.
        if (i == cycles / 4)
            unwatch(0);
        if (i == cycles / 3)
            watch();
        if (i == 2 * cycles / 3)
            unwatch(1);
        if (i % 100 == 0)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QCOMPARE(facadesSeenGone, cycles);
    for (std::size_t i = 0; i < watches.size(); ++i) {
        if (watches[i].recorder)
            unwatch(i);
    }
    QVERIFY(!victimAlive);
    QVERIFY(victimEnd > victimStart);
    QCOMPARE(victimEvents.size(), cycles / 2 - 1);
    QCOMPARE(victimEvents,
             log.mid(victimStart, victimEnd - victimStart).filter(QRegularExpression(
                     QStringLiteral("^-"))));
    QCOMPARE(killer->events.size(), cycles);
    delete killer;

    const int perDevice = cycles / int(cycled.size());
    for (auto it = facadeReceivers.cbegin(); it != facadeReceivers.cend(); ++it) {
        QVERIFY(it.value()->events.size() >= perDevice);
        QVERIFY(it.value()->events.size() <= perDevice + 1);
        QCOMPARE(it.value()->badChanges, 0);
    }
    qDeleteAll(facadeReceivers);

    QVERIFY(steadyFacade);
    QVERIFY(steadyMapsRight);
    QCOMPARE(steadyValues.size(), cycles);
    for (int i = 0; i < cycles; ++i)
        QCOMPARE(steadyValues.at(i), i);

    // Nothing of the storm outlives the manager.
    handles.clear();
    steadyHandle = Device();
    DeviceManagerPrivate::resetThreadManager();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!steadyFacade);
}

CORVANE_TEST(tst_Stress)
#include "tst_stress.moc"
