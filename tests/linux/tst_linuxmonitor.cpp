// SPDX-License-Identifier: MIT
// corvane-hw monitor on the described laptop: uevents sent by the test reach the tool through
// the Linux backend and are printed in order, each once, until SIGTERM ends it cleanly.
#include "laptoptestbed.h"

#include "../common/testregistry.h"

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtTest/QTest>

#include <signal.h>

namespace {

// These are device paths without the "/sys" mount point, kept as string literals so that the
// compiler can join them: "/sys" BAT names the sysfs folder, and "P: " CARD starts a testbed
// record.
#define BAT "/devices/LNXSYSTM:00/LNXSYBUS:00/PNP0A08:00/device:1c/PNP0C09:00/PNP0C0A:00/power_supply/BAT0"
#define DVD "/devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sr0"
#define CARD "/devices/pci0000:00/0000:00:14.0/usb1/1-6/1-6:1.0/host7/target7:0:0/7:0:0:0/block/sdc"

// Reads the process's output until it holds text, for at most five seconds.
bool waitFor(QProcess &process, QByteArray &buffer, const QByteArray &text, bool errors)
{
    // Text left in the buffer by an earlier call counts at once, without reading. Otherwise output
    // is gathered in slices of at most 100 ms, so a text split over two reads is still found.
    QElapsedTimer timer;
    timer.start();
    while (!buffer.contains(text) && timer.elapsed() < 5000) {
        process.waitForReadyRead(100);
        buffer += errors ? process.readAllStandardError() : process.readAllStandardOutput();
    }
    return buffer.contains(text);
}

} // namespace

class tst_LinuxMonitor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scriptedUevents();
};

void tst_LinuxMonitor::scriptedUevents()
{
    LaptopTestbed bed;
    QVERIFY(bed.isValid());
    // The testbed's folder (UMOCKDEV_DIR) and the preload reach the tool by the environment.
    QProcess monitor;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With this variable set, the tool would choose its backends by it and not look at the
    // testbed's devices.
    environment.remove(QStringLiteral("CORVANE_FAKEHW"));
    monitor.setProcessEnvironment(environment);
    monitor.start(QStringLiteral(CORVANE_HW), {QStringLiteral("monitor"), QStringLiteral("--json")});
    QByteArray errors;
    // The tool says "watching" on its error stream, and the test sends nothing before that: a
    // uevent sent while nobody listens is lost, and the waits below would run out.
    QVERIFY2(waitFor(monitor, errors, "watching", true), errors.constData());

    const QString card = LaptopTestbed::udi(CARD);
    QVERIFY(bed.add("P: " CARD "\nN: sdc\nE: DEVNAME=/dev/sdc\nE: DEVTYPE=disk\n"
                    "E: SUBSYSTEM=block\nE: MAJOR=8\nE: MINOR=32\nE: ID_BUS=usb\n"
                    "E: ID_DRIVE_FLASH_SD=1\nA: size=62333952\nA: removable=1\n"));
    QByteArray out;
    QVERIFY2(waitFor(monitor, out, "deviceAdded", false), out.constData());
    // The attribute is written before the uevent is sent, because the uevent makes the tool read
    // it again. In the other order it could still find the old charge.
    bed.setAttribute("/sys" BAT, "capacity", "74");
    bed.change("/sys" BAT);
    // One uevent yields two lines, propertyChanged and then chargePercentChanged. Waiting for the
    // second means that the first has been collected too.
    QVERIFY2(waitFor(monitor, out, "chargePercentChanged", false), out.constData());
    bed.setProperty("/sys" DVD, "DISK_EJECT_REQUEST", "1");
    bed.change("/sys" DVD);
    QVERIFY2(waitFor(monitor, out, "ejectPressed", false), out.constData());
    bed.remove("/sys" CARD);
    QVERIFY2(waitFor(monitor, out, "deviceRemoved", false), out.constData());

    // This leaves time for a surplus line, such as an event reported twice, to be printed before
    // the signal ends the tool.
    QTest::qWait(100);
    QVERIFY(::kill(pid_t(monitor.processId()), SIGTERM) == 0);
    QVERIFY(monitor.waitForFinished(10000));
    QCOMPARE(monitor.exitStatus(), QProcess::NormalExit);
    QCOMPARE(monitor.exitCode(), 0);
    // The process has ended, so this fetches whatever followed the last match, and the split below
    // sees whole lines.
    out += monitor.readAllStandardOutput();

    QStringList events;
    QDateTime previous;
    for (const QByteArray &line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        const QDateTime time = QDateTime::fromString(event.value(QStringLiteral("time")).toString(),
                                                     Qt::ISODateWithMs);
        QVERIFY2(time.isValid(), line.constData());
        // Equal times pass, since two events can fall into the same millisecond. The first line
        // has no predecessor, which the invalid previous stands for.
        QVERIFY2(!previous.isValid() || previous <= time, line.constData());
        previous = time;
        QString text = event.value(QStringLiteral("event")).toString() + QLatin1Char(' ')
                + event.value(QStringLiteral("udi")).toString().section(QLatin1Char('/'), -1);
        // The change kinds of every raw property the uevent changed.
        const QJsonObject changes = event.value(QStringLiteral("changes")).toObject();
        // A line is condensed to event, last part of the UDI and changes, for example
        // "propertyChanged BAT0 capacity=PropertyModified". QJsonObject iterates in key order, so
        // the text does not depend on the order in which the tool wrote them.
        for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
            text += QLatin1Char(' ') + it.key() + QLatin1Char('=') + it.value().toString();
        if (event.contains(QStringLiteral("chargePercent")))
            text += QLatin1Char(' ') + QString::number(event.value(QStringLiteral("chargePercent")).toInt());
        events.append(text);
    }
    QCOMPARE(card.section(QLatin1Char('/'), -1), QStringLiteral("sdc"));
    // The whole list is compared, so a missing, repeated or misplaced event fails here even though
    // each wait above succeeded.
    QCOMPARE(events, (QStringList{QStringLiteral("deviceAdded sdc"),
                                  QStringLiteral("propertyChanged BAT0 capacity=PropertyModified"),
                                  QStringLiteral("chargePercentChanged BAT0 74"),
                                  QStringLiteral("ejectPressed sr0"),
                                  QStringLiteral("deviceRemoved sdc")}));
}

CORVANE_TEST(tst_LinuxMonitor)
#include "tst_linuxmonitor.moc"
