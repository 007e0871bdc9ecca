// SPDX-License-Identifier: MIT
// corvane-hw record: a recording read back through the fake backend answers as its source did.
#include "machinechecker.h"
#include "machinerecorder.h"

#include "../common/machineanswers.h"

#include "../common/testmachine.h"
#include "../common/testregistry.h"

#include <corvane/interfaces/networkshare.h>
#include <corvane/interfaces/opticaldisc.h>
#include <corvane/interfaces/processor.h>
#include <corvane/interfaces/storageaccess.h>

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace {

// Returns its argument unchanged. fakeRoundTrip() hands it to machineAnswers() for the source and
// for the replay, so neither side's UDIs are rewritten before the two are compared.
QString identity(const QString &udi)
{
    return udi;
}

// Makes file the calling thread's machine.
void useFile(const QString &file)
{
    // The variable is set before the reset, so that the manager the thread gets next starts with
    // the new file already in the environment.
    qputenv("CORVANE_FAKEHW", file.toLocal8Bit());
    Corvane::DeviceManagerPrivate::resetThreadManager();
}

// Records every device of the calling thread's current machine, so useFile() has to come first. A
// null losses means that the caller does not ask what was left out.
QByteArray recordThread(bool anonymize, bool timestamps, QList<MachineRecorder::Loss> *losses)
{
    MachineRecorder recorder;
    recorder.setAnonymize(anonymize);
    recorder.setTimestamps(timestamps);
    // The losses are read after record() has run. They replace the caller's list instead of
    // extending it, which lets valuesTheFakeCannotHold() use one list for two recordings.
    const QByteArray bytes = recorder.record(Corvane::Device::allDevices());
    if (losses)
        *losses = recorder.losses();
    return bytes;
}

// Gives one "line:column: message" text per problem the checker reports through its callback; an
// empty list means that the file passed.
QStringList checkProblems(const QString &file)
{
    QStringList problems;
    MachineChecker checker([&](const MachineChecker::Problem &problem) {
        problems.append(QStringLiteral("%1:%2: %3")
                                .arg(problem.line)
                                .arg(problem.column)
                                .arg(problem.message));
    });
    // The checker's own error becomes one more line, so a file for which check() returns false
    // cannot pass as a file without problems.
    if (!checker.check(file))
        problems.append(checker.errorString());
    return problems;
}

// Replaces what the file held and succeeds only if all the bytes were accepted. The QFile is
// closed when the function returns, so the path can go to useFile() or checkProblems() straight
// away.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Puts each loss on a line of its own as "udi what: why", for the message of a failed check.
QString lossText(const QList<MachineRecorder::Loss> &losses)
{
    QStringList lines;
    for (const MachineRecorder::Loss &loss : losses)
        lines.append(loss.udi + QLatin1Char(' ') + loss.what + QStringLiteral(": ") + loss.why);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// The tests share the CORVANE_FAKEHW variable and the thread's device manager, which useFile()
// changes and cleanup() puts back. commandLine() and thisComputer() start the tool as a separate
// process and take the variable out of its environment.
class tst_Record : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void fakeRoundTrip_data();
    void fakeRoundTrip();
    void timestampsOnlyWhenAsked();
    void valuesTheFakeCannotHold();
    void anonymizedStandIns();
    void commandLine();
    void thisComputer();
};

// Qt Test calls this after each test function and each data row, also when a failed check has left
// the function early. The next test therefore does not inherit a machine file whose temporary
// directory is gone.
void tst_Record::cleanup()
{
    qunsetenv("CORVANE_FAKEHW");
    Corvane::DeviceManagerPrivate::resetThreadManager();
}

void tst_Record::fakeRoundTrip_data()
{
    QTest::addColumn<QString>("machine");
    // Tells fakeRoundTrip() whether losses are tolerated: false demands a recording without any,
    // true allows raw properties to be missing if the recorder reported them.
    QTest::addColumn<bool>("spoiled");
    QTest::newRow("sample machine") << QStringLiteral(CORVANE_HW_SAMPLE) << false;
    const char *const clean[] = {"removable-media.xml", "cameras-and-players.xml",
                                 "battery-keys.xml", "mount-states.xml", "drives-and-volumes.xml"};
    for (const char *file : clean)
        QTest::newRow(file) << testData(QLatin1String(file)) << false;
    // Files whose texts the checker warns of, though some read as what they mean.
    const char *const spoiled[] = {"every-interface.xml", "network-shares.xml", "processors.xml"};
    for (const char *file : spoiled)
        QTest::newRow(file) << testData(QLatin1String(file)) << true;
}

// Fake to fake: every answer the same and a file the checker and a second recording agree
// with. A raw text of a spoiled file that the checker warns of is written as the plain text of
// what it reads as, so only raw properties that the recorder reports can differ.
void tst_Record::fakeRoundTrip()
{
    QFETCH(QString, machine);
    QFETCH(bool, spoiled);
    useFile(machine);
    // The source's answers are taken now because useFile() below switches the thread to the
    // recording.
    const MachineAnswers source = machineAnswers(identity);
    // Two empty sets of answers would compare equal, and the test would pass without having read a
    // single device.
    QVERIFY(!source.isEmpty());
    QList<MachineRecorder::Loss> losses;
    const QByteArray recording = recordThread(false, true, &losses);
    if (!spoiled)
        QVERIFY2(losses.isEmpty(), qPrintable(lossText(losses)));
    // Holds the reported losses in the form "udi raw.key", the same text that the loop over the
    // differences builds from a UDI and an answer name.
    QSet<QString> reported;
    for (const MachineRecorder::Loss &loss : std::as_const(losses)) {
        // Even a spoiled file may lose nothing but raw properties. The check also has to precede
        // the mid(13) below, which relies on this prefix.
        QVERIFY2(loss.what.startsWith(QStringLiteral("raw property ")), qPrintable(lossText(losses)));
        // The prefix "raw property " is 13 characters long, so "raw property ismounted" leaves
        // "ismounted" and the entry ends in " raw.ismounted".
        reported.insert(loss.udi + QStringLiteral(" raw.") + loss.what.mid(13));
    }

    // The directory is deleted with this object, so it has to live as long as the test reads the
    // recording by its path.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("recording.xml"));
    QVERIFY(writeFile(file, recording));
    useFile(file);
    const MachineAnswers replayed = machineAnswers(identity);
    QStringList differences;
    for (const AnswerDifference &difference : answerDifferences(source, replayed)) {
        // A difference that the recorder announced is expected; one it kept silent about fails the
        // test.
        if (!reported.contains(difference.udi + QLatin1Char(' ') + difference.answer))
            differences.append(difference.text);
    }
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
    // For the clean files the whole sets are compared as well, so the result does not rest on
    // answerDifferences() alone.
    if (!spoiled)
        QCOMPARE(replayed, source);

    const QStringList problems = checkProblems(file);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    // The thread's machine is still the recording, so this is a recording of a recording. With the
    // same options it has to repeat the first one byte for byte.
    QCOMPARE(recordThread(false, true, nullptr), recording);
}

void tst_Record::timestampsOnlyWhenAsked()
{
    useFile(QStringLiteral(CORVANE_HW_SAMPLE));
    const QByteArray plain = recordThread(false, false, nullptr);
    QVERIFY(!plain.contains("timeDetected"));
    QVERIFY(!plain.contains("timeMediaDetected"));
    // Looks for the date itself, which would also catch a time written under some other key.
    QVERIFY(!plain.contains("2026-12-"));
    // The same machine with timestamps on does give a time, which shows that the three checks
    // above had something to leave out.
    QVERIFY(recordThread(false, true, nullptr).contains(
            "<property key=\"timeDetected\">2026-12-01T08:00:00</property>"));
}

// Values without a text in the file's tables, and raw keys that the checker would take for
// a slip, are left out and reported rather than written wrong.
void tst_Record::valuesTheFakeCannotHold()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.xml"));
    QVERIFY(writeFile(source, R"(<machine>
  <device udi="/org/nembra/corvane/fakehw/camera">
    <property key="name">Camera</property>
    <property key="interfaces">Camera</property>
    <property key="ismounted">raw text</property>
    <property key="accessMethod">ptp</property>
  </device>
</machine>)"));
    useFile(source);
    QList<MachineRecorder::Loss> losses;
    const QByteArray recording = recordThread(false, false, &losses);
    QCOMPARE(losses.size(), 0);
    // "ismounted" is near no key a camera reads, so it stays.
    QVERIFY(recording.contains("<property key=\"ismounted\">raw text</property>"));

    const QString spoiled = dir.filePath(QStringLiteral("spoiled.xml"));
    QVERIFY(writeFile(spoiled, R"(<machine>
  <device udi="/org/nembra/corvane/fakehw/volume">
    <property key="name">Volume</property>
    <property key="interfaces">StorageAccess</property>
    <property key="ismounted">true</property>
    <property key="mountPoint">/media/stick</property>
  </device>
</machine>)"));
    useFile(spoiled);
    // This call overwrites the list from the camera's recording, so the size checked next counts
    // the volume's losses alone.
    const QByteArray dropped = recordThread(false, false, &losses);
    QCOMPARE(losses.size(), 1);
    // This device has StorageAccess, and its key differs from isMounted only in the case of one
    // letter. That is near enough to drop the key, where the camera kept it.
    QCOMPARE(losses.constFirst().what, QStringLiteral("raw property ismounted"));
    QVERIFY(!dropped.contains("ismounted"));
    const QString file = dir.filePath(QStringLiteral("recording.xml"));
    QVERIFY(writeFile(file, dropped));
    QCOMPARE(checkProblems(file), QStringList());
}

// Records a machine whose secrets occur in several places, then loads the result and checks that
// each secret is gone, that its occurrences still agree with one another, and that equal text
// which is no secret was left alone.
void tst_Record::anonymizedStandIns()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("private.xml"));
    // The label stands in a UDI, a name, two properties and a mount point; the user name in mount
    // points, a UDI and a host. The disc's label "data" and the processor's serial number 2400
    // equal harmless values beside them, which must survive.
    QVERIFY(writeFile(source, R"(<machine>
  <device udi="/org/nembra/corvane/fakehw/computer">
    <property key="name">Laptop</property>
  </device>
  <device udi="/org/nembra/corvane/fakehw/storage_serial_WD12345">
    <property key="name">Disk</property>
    <property key="parent">/org/nembra/corvane/fakehw/computer</property>
    <property key="interfaces">StorageDrive,Block</property>
    <property key="ID_SERIAL">WDC_WD10_WD12345</property>
    <property key="ID_SERIAL_SHORT">WD12345</property>
  </device>
  <device udi="/org/nembra/corvane/fakehw/volume_label_Holidays">
    <property key="name">Holidays</property>
    <property key="parent">/org/nembra/corvane/fakehw/storage_serial_WD12345</property>
    <property key="interfaces">StorageVolume,StorageAccess,Block</property>
    <property key="usage">filesystem</property>
    <property key="label">Holidays</property>
    <property key="uuid">0f3b5c7a-9d1e-4f20-8a3b-5c7d9e1f2a3b</property>
    <property key="ID_FS_LABEL_ENC">Holidays</property>
    <property key="DEVLINKS">/dev/disk/by-uuid/0f3b5c7a-9d1e-4f20-8a3b-5c7d9e1f2a3b</property>
    <property key="isMounted">true</property>
    <property key="mountPoint">/home/alice/Holidays</property>
  </device>
  <device udi="/org/nembra/corvane/fakehw/volume_root">
    <property key="name">Root</property>
    <property key="parent">/org/nembra/corvane/fakehw/storage_serial_WD12345</property>
    <property key="interfaces">StorageVolume,StorageAccess</property>
    <property key="usage">filesystem</property>
    <property key="isMounted">true</property>
    <property key="mountPoint">/</property>
  </device>
  <device udi="/org/nembra/corvane/fakehw/disc">
    <property key="name">Disc</property>
    <property key="parent">/org/nembra/corvane/fakehw/computer</property>
    <property key="interfaces">OpticalDisc</property>
    <property key="label">data</property>
    <property key="availableContent">data</property>
  </device>
  <device udi="/org/nembra/corvane/fakehw/cpu">
    <property key="name">CPU</property>
    <property key="parent">/org/nembra/corvane/fakehw/computer</property>
    <property key="interfaces">Processor</property>
    <property key="serial_number">2400</property>
    <property key="maxSpeed">2400</property>
  </device>
  <device udi="/org/nembra/corvane/fakehw/share/home/alice/nas">
    <property key="name">music on nas</property>
    <property key="parent">/org/nembra/corvane/fakehw/computer</property>
    <property key="interfaces">NetworkShare,StorageAccess</property>
    <property key="type">nfs</property>
    <property key="url">nfs://nas.alice.example/export/music</property>
    <property key="source">nas.alice.example:/export/music</property>
    <property key="isMounted">true</property>
    <property key="mountPoint">/home/alice/nas</property>
  </device>
</machine>)"));
    useFile(source);
    const QByteArray hidden = recordThread(true, false, nullptr);
    QCOMPARE(recordThread(true, false, nullptr), hidden);
    // Parts of the secrets are enough to search for: "0f3b5c7a" begins the UUID and so also finds
    // it in DEVLINKS, "nas." begins the host name, and "on nas" ends the share's name.
    for (const char *secret : {"WD12345", "Holidays", "0f3b5c7a", "alice", "nas.", "on nas"})
        QVERIFY2(!hidden.contains(secret), secret);
    // What is no secret stays.
    QVERIFY(hidden.contains("<property key=\"mountPoint\">/</property>"));
    QVERIFY(hidden.contains("nfs://"));

    const QString file = dir.filePath(QStringLiteral("hidden.xml"));
    QVERIFY(writeFile(file, hidden));
    QCOMPARE(checkProblems(file), QStringList());
    useFile(file);
    // The root volume has no Block interface and the disc lists only OpticalDisc, so the labelled
    // volume is the one match.
    const QList<Corvane::Device> volumes = Corvane::Device::listFromQuery(
            QStringLiteral("[IS StorageVolume AND IS Block]"));
    QCOMPARE(volumes.size(), 1);
    Corvane::Device volume = volumes.constFirst();
    const QString label = volume.as<Corvane::StorageVolume>()->label();
    // One label, one stand-in: the label, the product, the escaped label and the UDI.
    QCOMPARE(volume.product(), label);
    QCOMPARE(volume.as<Corvane::GenericInterface>()->property(QStringLiteral("ID_FS_LABEL_ENC"))
                     .toString(),
             label);
    QVERIFY2(volume.udi().endsWith(QStringLiteral("volume_label_") + label), qPrintable(volume.udi()));
    // The mount point and the paths below it lead to the same storage; the share's UDI, its
    // mount point and its URL's host changed alike.
    const QString mountPoint = volume.as<Corvane::StorageAccess>()->filePath();
    QVERIFY(mountPoint.startsWith(QStringLiteral("/home/user1/")));
    // The root volume at "/" contains this path too, so the lookup has to prefer the deeper mount
    // point.
    QCOMPARE(Corvane::Device::storageAccessFromPath(mountPoint + QStringLiteral("/photo.jpg")).udi(),
             volume.udi());
    const QList<Corvane::Device> shares = Corvane::Device::listFromType(Corvane::DeviceInterface::NetworkShare);
    QCOMPARE(shares.size(), 1);
    Corvane::Device share = shares.constFirst();
    const QString shareMount = share.as<Corvane::StorageAccess>()->filePath();
    QVERIFY(shareMount.startsWith(QStringLiteral("/home/user1/")));
    // In the source the UDI ends in "/share/home/alice/nas" and the mount point is
    // "/home/alice/nas". The same relation has to hold after the replacement.
    QVERIFY2(share.udi().endsWith(QStringLiteral("/share") + shareMount), qPrintable(share.udi()));
    const QString host = share.as<Corvane::NetworkShare>()->url().host();
    QVERIFY(share.as<Corvane::GenericInterface>()->property(QStringLiteral("source")).toString()
                    .startsWith(host + QLatin1Char(':')));
    QCOMPARE(volume.as<Corvane::StorageVolume>()->uuid().size(), 36);
    // A secret is replaced where it stands as that secret, not wherever its text appears.
    const Corvane::Device disc(fakeUdi("disc"));
    QVERIFY(disc.as<Corvane::OpticalDisc>()->label() != QStringLiteral("data"));
    QCOMPARE(disc.as<Corvane::OpticalDisc>()->availableContent(),
             Corvane::OpticalDisc::ContentTypes(Corvane::OpticalDisc::Data));
    const Corvane::Device cpu(fakeUdi("cpu"));
    QCOMPARE(cpu.as<Corvane::Processor>()->maxSpeed(), 2400);
    QVERIFY(cpu.as<Corvane::GenericInterface>()->property(QStringLiteral("serial_number"))
                    .toString().startsWith(QStringLiteral("SERIAL")));
}

// Runs the built program and checks its exit code and both output streams: 0 for success, 2 for an
// invalid query, 3 for an output file that cannot be written.
void tst_Record::commandLine()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sample.xml"));
    const auto run = [](const QStringList &arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Without this, a CORVANE_FAKEHW set where the tests run would reach the program alongside
        // its --machine argument.
        environment.remove(QStringLiteral("CORVANE_FAKEHW"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(CORVANE_HW_PROGRAM), arguments);
        process.waitForFinished(60000);
        // Standard output stays as bytes because it is compared with a file's contents below;
        // standard error is decoded as text.
        return std::make_tuple(process.exitCode(), process.readAllStandardOutput(),
                               QString::fromUtf8(process.readAllStandardError()));
    };
    const QStringList sample{QStringLiteral("--machine"), QStringLiteral(":sample")};

    auto [code, out, err] = run(sample + QStringList{QStringLiteral("record"),
                                                     QStringLiteral("--output"), file});
    QCOMPARE(code, 0);
    QVERIFY(out.isEmpty());
    // The recording went to the file, so the summary is on standard error. One arg() call fills
    // both places marked %1.
    QCOMPARE(err, QStringLiteral("corvane-hw: recorded 20 device(s) into %1; 'corvane-hw check "
                                 "%1' reads it as the library does\n")
                          .arg(file));
    std::tie(code, out, err) = run({QStringLiteral("check"), file});
    QCOMPARE(code, 0);
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    std::tie(code, out, err) = run(sample + QStringList{QStringLiteral("record")});
    QCOMPARE(code, 0);
    // Without --output the recording goes to standard output, with the same bytes as the file from
    // the first run.
    QCOMPARE(out, written.readAll());

    // A query keeps the matching devices and the ancestors they need.
    std::tie(code, out, err) = run(sample + QStringList{QStringLiteral("record"),
                                                        QStringLiteral("--query"),
                                                        QStringLiteral("IS OpticalDisc")});
    QCOMPARE(code, 0);
    // Captures what follows the last slash of each UDI, so ".../fakehw/computer" gives "computer".
    // The names come in document order, and the comparison below fixes that order too.
    const QRegularExpression udis(QStringLiteral("<device udi=\"[^\"]*/([^\"/]*)\">"));
    QStringList names;
    for (auto it = udis.globalMatch(QString::fromUtf8(out)); it.hasNext();)
        names.append(it.next().captured(1));
    QCOMPARE(names, (QStringList{QStringLiteral("computer"), QStringLiteral("storage_model_DVDRW"),
                                 QStringLiteral("volume_label_MIXED_DISC")}));

    std::tie(code, out, err) = run(sample + QStringList{QStringLiteral("record"),
                                                        QStringLiteral("--query"),
                                                        QStringLiteral("IS Nothing ==")});
    QCOMPARE(code, 2);
    QVERIFY2(err.contains(QStringLiteral("is not a valid predicate")), qPrintable(err));
    std::tie(code, out, err) = run(sample + QStringList{QStringLiteral("record"),
                                                        QStringLiteral("--output"),
                                                        QStringLiteral("/nonexistent/x.xml")});
    QCOMPARE(code, 3);
    QVERIFY2(err.contains(QStringLiteral("cannot write '/nonexistent/x.xml'")), qPrintable(err));
}

// The computer running the test, through whichever backends the library has for it: the
// recording, anonymized or not, checks cleanly and lists every device the tool lists.
void tst_Record::thisComputer()
{
    QTemporaryDir dir;
    // One process object serves all the runs and keeps its environment between them. Each run has
    // to be finished before the next start, hence the check on every waitForFinished().
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("CORVANE_FAKEHW"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(CORVANE_HW_PROGRAM), {QStringLiteral("list")});
    QVERIFY(process.waitForFinished(60000));
    // The tool's list is taken as one line per device, so counting line ends gives the number of
    // devices.
    const qsizetype devices = process.readAllStandardOutput().count('\n');
    for (const bool anonymize : {false, true}) {
        const QString file = dir.filePath(anonymize ? QStringLiteral("anonymized.xml")
                                                    : QStringLiteral("plain.xml"));
        QStringList arguments{QStringLiteral("record"), QStringLiteral("--output"), file};
        if (anonymize)
            arguments.append(QStringLiteral("--anonymize"));
        process.start(QStringLiteral(CORVANE_HW_PROGRAM), arguments);
        QVERIFY(process.waitForFinished(60000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        process.start(QStringLiteral(CORVANE_HW_PROGRAM), {QStringLiteral("check"), file});
        QVERIFY(process.waitForFinished(60000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardOutput().constData());
        QFile recorded(file);
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        // The trailing space makes this count opening tags alone. The number has to match for both
        // recordings, so hiding secrets may not drop or merge devices; the machine's devices must
        // stay the same while the test runs.
        QCOMPARE(recorded.readAll().count("<device "), devices);
    }
}

CORVANE_TEST(tst_Record)
#include "tst_record.moc"
