// SPDX-License-Identifier: MIT
// corvane-hw record of the described laptop: the recording, read through the fake backend,
// answers as the Linux backend did, but for the values a machine file cannot hold.
#include "laptoptestbed.h"

#include "devicemanager_p.h"
#include "machinechecker.h"
#include "machinerecorder.h"

#include "../common/machineanswers.h"
#include "../common/testregistry.h"

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace {

// The answers of the laptop that the fake backend cannot give back, each with why. They are
// named without their device; "raw.size" covers every device with that raw property.
const struct
{
    // Must be spelled as AnswerDifference::answer gives it, since laptopRoundTrip() looks it up by
    // exact match.
    const char *answer;
    // For the reader only: the test prints and compares just the answer.
    const char *why;
} inexpressible[] = {
    {"identity.description", "the fake's description is the product"},
    {"Processor.instructionSets", "the fake has no names for ssse3 and sse4.2 (sse4 is sse4.1)"},
    {"raw.size", "the key 'size' is the drive's or volume's size in bytes; sysfs counts sectors"},
    {"raw.capacity", "the key 'capacity' is the battery's health; sysfs gives the charge"},
    {"raw.technology", "the key 'technology' is a Battery::Technology number"},
    {"raw.MAJOR", "'check' takes it for a slip of the key 'major'"},
    {"raw.MINOR", "'check' takes it for a slip of the key 'minor'"},
    {"raw.energy_full", "'check' takes it for a slip of the key 'energyFull'"},
    {"raw.mountpoint", "'check' takes it for a slip of the key 'mountPoint'"},
    {"raw.name", "the key 'name' is the product; sysfs names a video device by it"},
    {"Camera.supportedDrivers", "a camera of the fake offers gphoto or nothing"},
    {"OpticalDrive.writeSpeeds", "an empty list reads back as one speed of 0"},
    {"StorageVolume.encryptedContainer", "the fake's volumes name no container"},
};

} // namespace

// Records the laptop testbed and checks the recording from three sides. laptopRoundTrip() works in
// this process: it takes the answers, records, checks the file, switches to the fake backend
// through CORVANE_FAKEHW and compares the answers again. The other two tests run the corvane-hw
// program as a child process, which inherits the testbed's environment but not that variable, and
// judge its exit code, its notes and the file or text it writes.
class tst_LinuxRecord : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void laptopRoundTrip();
    void recordOfTheTool();
    void documentedRecordings();
};

// QtTest calls this after each test function, also when a QVERIFY returned early, so the variable
// set by laptopRoundTrip() cannot send a later test to the fake backend.
void tst_LinuxRecord::cleanup()
{
    qunsetenv("CORVANE_FAKEHW");
}

void tst_LinuxRecord::laptopRoundTrip()
{
    LaptopTestbed bed;
    QVERIFY(bed.isValid());
    // Taken before CORVANE_FAKEHW is set. The devices are named by the UDIs they get in the
    // recording, so that the keys can be compared with those of the replay.
    const MachineAnswers source = machineAnswers(&MachineRecorder::recordedUdi);
    // Without a lower bound, an empty testbed would compare equal to an empty replay.
    QVERIFY(source.size() >= 10);
    MachineRecorder recorder;
    const QByteArray recording = recorder.record(Corvane::Device::allDevices());
    QSet<QString> lost;
    for (const MachineRecorder::Loss &loss : recorder.losses()) {
        // Brings the recorder's wording into the form of the answer names: the prefix "raw
        // property " has 13 characters, so "raw property size" becomes "raw.size". Other losses
        // keep their text.
        lost.insert(loss.what.startsWith(QStringLiteral("raw property "))
                            ? QStringLiteral("raw.") + loss.what.mid(13)
                            : loss.what);
    }

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("laptop.xml"));
    {
        // The inner scope closes the file, and so flushes it, before the checker and the fake
        // backend read it by name.
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(recording), recording.size());
    }
    QStringList problems;
    MachineChecker checker([&](const MachineChecker::Problem &problem) {
        problems.append(QStringLiteral("%1: %2").arg(problem.line).arg(problem.message));
    });
    QVERIFY(checker.check(file));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));

    // The order matters: the variable must name the file and the old manager must be reset before
    // machineAnswers() asks again, or the second reading would not come from the recording.
    qputenv("CORVANE_FAKEHW", file.toLocal8Bit());
    Corvane::DeviceManagerPrivate::resetThreadManager();
    // The replayed devices already carry the recorded UDIs, so they are passed through unchanged.
    const MachineAnswers replayed = machineAnswers([](const QString &udi) { return udi; });
    QCOMPARE(replayed.keys(), source.keys());

    QSet<QString> allowed;
    for (const auto &entry : inexpressible)
        allowed.insert(QLatin1String(entry.answer));
    QStringList unexpected;
    QSet<QString> differing;
    for (const AnswerDifference &difference : answerDifferences(source, replayed)) {
        // Collected by answer name without the device, so one listed entry covers the same
        // difference on several devices, and the set can be checked against the list in both
        // directions.
        differing.insert(difference.answer);
        if (!allowed.contains(difference.answer))
            unexpected.append(difference.text);
    }
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QLatin1Char('\n'))));
    // Every value listed still differs, so the list stays true, and the recorder tells of
    // every facade value and raw property it could not keep (the description is the fake's
    // own and no key).
    for (const auto &entry : inexpressible)
        QVERIFY2(differing.contains(QLatin1String(entry.answer)), entry.answer);
    // Checks one direction only: a difference must have been reported as a loss, while a reported
    // loss need not show up as a difference.
    for (const QString &name : std::as_const(differing)) {
        if (!name.startsWith(QStringLiteral("identity.")))
            QVERIFY2(lost.contains(name), qPrintable(name));
    }
}

// The tool records the laptop it is run on, and check accepts the file.
void tst_LinuxRecord::recordOfTheTool()
{
    LaptopTestbed bed;
    QVERIFY(bed.isValid());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("laptop.xml"));
    QProcess process;
    // Copied after the testbed is set up, so the child sees its variables. CORVANE_FAKEHW is
    // dropped in case the caller's environment sets it, which would make the tool record a fake
    // machine.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("CORVANE_FAKEHW"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(CORVANE_HW),
                  {QStringLiteral("record"), QStringLiteral("--anonymize"),
                   QStringLiteral("--output"), file});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    const QString notes = QString::fromUtf8(process.readAllStandardError());
    // Both %1 are filled by the one arg() call. The path is escaped because its dots would
    // otherwise match any character. The pattern is anchored only at the end, so other notes may
    // come before the summary.
    const QRegularExpression summary(
            QStringLiteral("corvane-hw: recorded \\d+ device\\(s\\) into %1; 'corvane-hw check "
                           "%1' reads it as the library does\n$")
                    .arg(QRegularExpression::escape(file)));
    QVERIFY2(summary.match(notes).hasMatch(), qPrintable(notes));
    // The same QProcess is started again and keeps the environment set above.
    process.start(QStringLiteral(CORVANE_HW), {QStringLiteral("check"), file});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);

    QFile recorded(file);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    const QByteArray text = recorded.readAll();
    // The laptop's serials, file system UUIDs and labels are gone.
    for (const char *secret : {"S3Z9NB0K123456A", "0F3B5C7A-9D1E-4F20-8A3B-5C7D9E1F2A3B",
                               "4A1B-2C3D", ">EFI<"})
        QVERIFY2(!text.contains(secret), secret);
}

// docs/recording.md shows the laptop's battery recorded, notes included, and keeps the
// laptop's storage as docs/examples/recorded-laptop.xml: both are what the tool writes today.
void tst_LinuxRecord::documentedRecordings()
{
    LaptopTestbed bed;
    QVERIFY(bed.isValid());
    // Returns standard output followed by standard error, so the notes come after the recording.
    // On a nonzero exit code the text starts with "failed: ", and the comparison that follows
    // fails showing the tool's errors.
    const auto run = [](const QStringList &arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("CORVANE_FAKEHW"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(CORVANE_HW), arguments);
        process.waitForFinished(60000);
        return process.exitCode() == 0
                ? QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())
                : QStringLiteral("failed: ") + QString::fromUtf8(process.readAllStandardError());
    };

    QFile page(QStringLiteral(CORVANE_SOURCE_DIR "/docs/recording.md"));
    QVERIFY(page.open(QIODevice::ReadOnly));
    // Capture 1 is the command line without its prompt, capture 2 the output up to the nearest
    // closing fence. MultilineOption lets ^ and $ match at each line, and the dot option lets the
    // output span lines.
    const QRegularExpression fence(QStringLiteral("^```text\\n\\$ (corvane-hw [^\\n]*)\\n(.*?)^```$"),
                                   QRegularExpression::MultilineOption
                                           | QRegularExpression::DotMatchesEverythingOption);
    int blocks = 0;
    for (auto it = fence.globalMatch(QString::fromUtf8(page.readAll())); it.hasNext(); ++blocks) {
        const QRegularExpressionMatch match = it.next();
        QStringList arguments = QProcess::splitCommand(match.captured(1));
        // Drops the leading "corvane-hw", as run() starts the program by its CORVANE_HW path.
        arguments.removeFirst();
        QCOMPARE(run(arguments), match.captured(2));
    }
    // Guards the loop: a page whose fences no longer match the pattern would otherwise pass with
    // nothing compared.
    QCOMPARE(blocks, 1);

    QFile example(QStringLiteral(CORVANE_SOURCE_DIR "/docs/examples/recorded-laptop.xml"));
    QVERIFY(example.open(QIODevice::ReadOnly));
    const QString recorded = run({QStringLiteral("record"), QStringLiteral("--anonymize"),
                                  QStringLiteral("--query"), QStringLiteral("IS StorageAccess")});
    // Cuts off the notes that run() appends. "</machine>\n" has 11 characters, so the cut falls
    // just after it; were it missing, indexOf() would give -1 and only 10 characters would be left
    // to compare.
    QCOMPARE(recorded.left(recorded.indexOf(QStringLiteral("</machine>\n")) + 11),
             QString::fromUtf8(example.readAll()));
}

CORVANE_TEST(tst_LinuxRecord)
#include "tst_linuxrecord.moc"
