// SPDX-License-Identifier: MIT
// corvane-hw record of the described laptop: the recording, read through the fake backend,
// answers as the Linux backend did: every getter of every facade and every generic property.
#include "laptoptestbed.h"

#include "devicemanager_p.h"
#include "machinechecker.h"
#include "machinerecorder.h"

#include "../common/machineanswers.h"
#include "../common/testregistry.h"

#include <corvane/interfaces/storageaccess.h>

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>


class tst_LinuxRecord : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void laptopRoundTrip();
    void controlCharactersInMountPoints();
    void recordOfTheTool();
    void documentedRecordings();
};

void tst_LinuxRecord::cleanup()
{
    qunsetenv("CORVANE_FAKEHW");
}

void tst_LinuxRecord::laptopRoundTrip()
{
    LaptopTestbed bed;
    QVERIFY(bed.isValid());
    const MachineAnswers source = machineAnswers(&MachineRecorder::recordedUdi);
    QVERIFY(source.size() >= 10);
    MachineRecorder recorder;
    const QByteArray recording = recorder.record(Corvane::Device::allDevices());
    QStringList lost;
    for (const MachineRecorder::Loss &loss : recorder.losses())
        lost.append(loss.udi + QLatin1Char(' ') + loss.what + QStringLiteral(": ") + loss.why);
    QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QLatin1Char('\n'))));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("laptop.xml"));
    {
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

    qputenv("CORVANE_FAKEHW", file.toLocal8Bit());
    Corvane::DeviceManagerPrivate::resetThreadManager();
    const MachineAnswers replayed = machineAnswers([](const QString &udi) { return udi; });
    QCOMPARE(replayed.keys(), source.keys());

    QStringList differences;
    for (const AnswerDifference &difference : answerDifferences(source, replayed))
        differences.append(difference.text);
    // The replay's generic properties hold the fake's keys besides the source's.
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
}

// The kernel leaves a control character raw in the mount table. The recording keeps such a
// mount point, escaped, checks cleanly, and a path below it leads to the same volume.
void tst_LinuxRecord::controlCharactersInMountPoints()
{
    LaptopTestbed bed;
    QVERIFY(bed.isValid());
    const QByteArray odd = "/media/user/a\x01" "b\x1b[1m";
    QByteArray table = LaptopTestbed::laptopMountInfo();
    table.replace("/media/user/USB\\040STICK", odd);
    bed.setMountInfo(table);
    Corvane::DeviceManagerPrivate::resetThreadManager();
    const QString mountPoint = QString::fromUtf8(odd);
    const Corvane::Device stick = Corvane::Device::storageAccessFromPath(mountPoint + "/x");
    QVERIFY(stick.isValid());
    QCOMPARE(stick.as<Corvane::StorageAccess>()->filePath(), mountPoint);

    const QString recordedStick = MachineRecorder::recordedUdi(stick.udi());
    MachineRecorder recorder;
    const QByteArray recording = recorder.record(Corvane::Device::allDevices());
    QVERIFY(recorder.losses().isEmpty());
    QVERIFY(recording.contains("encoding=\"escaped\">/media/user/a\\u0001b\\u001B[1m<"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("laptop.xml"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(recording), recording.size());
    out.close();
    QStringList problems;
    MachineChecker checker([&](const MachineChecker::Problem &problem) {
        problems.append(QStringLiteral("%1: %2").arg(problem.line).arg(problem.message));
    });
    QVERIFY(checker.check(file));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));

    qputenv("CORVANE_FAKEHW", QFile::encodeName(file));
    Corvane::DeviceManagerPrivate::resetThreadManager();
    const Corvane::Device replayed = Corvane::Device::storageAccessFromPath(mountPoint + "/x");
    QCOMPARE(replayed.udi(), recordedStick);
    QCOMPARE(replayed.as<Corvane::StorageAccess>()->filePath(), mountPoint);
}

// The tool records the laptop it is run on, and check accepts the file.
void tst_LinuxRecord::recordOfTheTool()
{
    LaptopTestbed bed;
    QVERIFY(bed.isValid());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("laptop.xml"));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("CORVANE_FAKEHW"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(CORVANE_HW),
                  {QStringLiteral("record"), QStringLiteral("--anonymize"),
                   QStringLiteral("--output"), file});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    const QString notes = QString::fromUtf8(process.readAllStandardError());
    const QRegularExpression summary(
            QStringLiteral("corvane-hw: recorded \\d+ device\\(s\\) into %1; 'corvane-hw check "
                           "%1' reads it as the library does\n$")
                    .arg(QRegularExpression::escape(file)));
    QVERIFY2(summary.match(notes).hasMatch(), qPrintable(notes));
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
    const QRegularExpression fence(QStringLiteral("^```text\\n\\$ (corvane-hw [^\\n]*)\\n(.*?)^```$"),
                                   QRegularExpression::MultilineOption
                                           | QRegularExpression::DotMatchesEverythingOption);
    int blocks = 0;
    for (auto it = fence.globalMatch(QString::fromUtf8(page.readAll())); it.hasNext(); ++blocks) {
        const QRegularExpressionMatch match = it.next();
        QStringList arguments = QProcess::splitCommand(match.captured(1));
        arguments.removeFirst();
        QCOMPARE(run(arguments), match.captured(2));
    }
    QCOMPARE(blocks, 1);

    QFile example(QStringLiteral(CORVANE_SOURCE_DIR "/docs/examples/recorded-laptop.xml"));
    QVERIFY(example.open(QIODevice::ReadOnly));
    const QString recorded = run({QStringLiteral("record"), QStringLiteral("--anonymize"),
                                  QStringLiteral("--query"), QStringLiteral("IS StorageAccess")});
    QCOMPARE(recorded.left(recorded.indexOf(QStringLiteral("</machine>\n")) + 11),
             QString::fromUtf8(example.readAll()));
}

CORVANE_TEST(tst_LinuxRecord)
#include "tst_linuxrecord.moc"
