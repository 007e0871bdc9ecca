// SPDX-License-Identifier: MIT
// corvane-hw record: a recording read back through the fake backend answers as its source did.
#include "machinechecker.h"
#include "machinerecorder.h"

#include "../common/machineanswers.h"

#include "../common/testmachine.h"
#include "../common/testregistry.h"

#include <corvane/interfaces/networkshare.h>
#include <corvane/interfaces/storagevolume.h>
#include <corvane/interfaces/opticaldisc.h>
#include <corvane/interfaces/processor.h>
#include <corvane/interfaces/storageaccess.h>

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtTest/QTest>

namespace {

// The UDI mapping handed to machineAnswers() when both sides of a comparison use the same UDIs and
// none needs translating.
QString identity(const QString &udi)
{
    return udi;
}

// Makes file the calling thread's machine.
void useFile(const QString &file)
{
    // The variable is set before the reset, so the next question to the library is answered from
    // the new file. Device objects needed afterwards are made after this call.
    qputenv("CORVANE_FAKEHW", file.toLocal8Bit());
    Corvane::DeviceManagerPrivate::resetThreadManager();
}

// Records whatever machine the calling thread has at the moment, so useFile() comes first. losses
// may be null when the caller does not ask what was left out; otherwise it is overwritten with
// this recording's list.
QByteArray recordThread(bool anonymize, bool timestamps, QList<MachineRecorder::Loss> *losses)
{
    MachineRecorder recorder;
    recorder.setAnonymize(anonymize);
    recorder.setTimestamps(timestamps);
    const QByteArray bytes = recorder.record(Corvane::Device::allDevices());
    if (losses)
        *losses = recorder.losses();
    return bytes;
}

// An empty list means that the file was read and nothing was reported.
QStringList checkProblems(const QString &file)
{
    QStringList problems;
    MachineChecker checker([&](const MachineChecker::Problem &problem) {
        problems.append(QStringLiteral("%1:%2: %3")
                                .arg(problem.line)
                                .arg(problem.column)
                                .arg(problem.message));
    });
    // A file that cannot be checked at all may produce no problem, so the error text is added to
    // keep the list from looking clean.
    if (!checker.check(file))
        problems.append(checker.errorString());
    return problems;
}

// True only when every byte was taken. The local QFile closes on return, so a caller can hand the
// path on at once.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString lossText(const QList<MachineRecorder::Loss> &losses)
{
    QStringList lines;
    for (const MachineRecorder::Loss &loss : losses)
        lines.append(loss.udi + QLatin1Char(' ') + loss.what + QStringLiteral(": ") + loss.why);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Most cases follow one path: choose a machine, record it, write the bytes to a temporary file,
// check that file and load it as the new machine to compare answers. Some call MachineRecorder in
// this process, others start the corvane-hw program to cover its options, messages and exit codes.
// The chosen machine is state of the process environment and the thread, shared by all cases and
// undone by cleanup().
class tst_Record : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void fakeRoundTrip_data();
    void fakeRoundTrip();
    void timestampsOnlyWhenAsked();
    void rawPropertiesBesideKeys();
    void anonymizedStandIns();
    void secretsLeaveNoTrace();
    void commandLine();
    void bytesSurviveTheFile();
    void thisComputer();
};

// Qt Test calls this after each test function and each data row, also when one has failed, so a
// case may return early without leaving its machine to the next.
void tst_Record::cleanup()
{
    qunsetenv("CORVANE_FAKEHW");
    Corvane::DeviceManagerPrivate::resetThreadManager();
}

void tst_Record::fakeRoundTrip_data()
{
    QTest::addColumn<QString>("machine");
    QTest::newRow("sample machine") << QStringLiteral(CORVANE_HW_SAMPLE);
    // Files whose texts the checker warns of, though some read as what they mean, among them:
    // such a text goes to the raw namespace, the key gets the plain text of the answer.
    const char *const files[] = {"removable-media.xml", "cameras-and-players.xml",
                                 "battery-keys.xml",    "mount-states.xml",
                                 "drives-and-volumes.xml", "file-forms.xml",
                                 "every-interface.xml", "network-shares.xml",
                                 "processors.xml",      "non-ascii-values.xml"};
    // The file name doubles as the row's label, so a failure names the machine it came from.
    for (const char *file : files)
        QTest::newRow(file) << testData(QLatin1String(file));
}

// Fake to fake: every getter of every facade and every generic property answers the same, with
// nothing reported lost, and the file is one the checker and a second recording agree with.
void tst_Record::fakeRoundTrip()
{
    QFETCH(QString, machine);
    useFile(machine);
    const MachineAnswers source = machineAnswers(identity);
    // Two empty sets of answers would compare as equal, so a machine that failed to load must stop
    // the test here.
    QVERIFY(!source.isEmpty());
    QList<MachineRecorder::Loss> losses;
    // Time stamps are asked for because their getters are among the answers compared. Left out of
    // the recording, they would show up as differences.
    const QByteArray recording = recordThread(false, true, &losses);
    QVERIFY2(losses.isEmpty(), qPrintable(lossText(losses)));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("recording.xml"));
    QVERIFY(writeFile(file, recording));
    // Replaces the thread's machine. The source's answers had to be collected before this line,
    // since the devices are now those of the recording.
    useFile(file);
    const MachineAnswers replayed = machineAnswers(identity);
    QStringList differences;
    for (const AnswerDifference &difference : answerDifferences(source, replayed))
        differences.append(difference.text);
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));

    const QStringList problems = checkProblems(file);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    // The thread still has the recording as its machine, so this records the recording. Equal
    // bytes show that the form is stable: nothing is added, dropped or reordered on a second pass.
    QCOMPARE(recordThread(false, true, nullptr), recording);
}

void tst_Record::timestampsOnlyWhenAsked()
{
    useFile(QStringLiteral(CORVANE_HW_SAMPLE));
    const QByteArray plain = recordThread(false, false, nullptr);
    QVERIFY(!plain.contains("timeDetected"));
    QVERIFY(!plain.contains("timeMediaDetected"));
    // Looks for the date itself, so a time that slipped out under some other key is found too.
    QVERIFY(!plain.contains("2026-12-"));
    QVERIFY(recordThread(false, true, nullptr).contains(
            "<property key=\"timeDetected\">2026-12-01T08:00:00</property>"));
}

// A raw property whose name the fake reads as a key, or that the checker would take for a slip
// of one, is kept in the raw namespace: GenericInterface shows the source's value, the
// interfaces the key's, and the file checks cleanly.
void tst_Record::rawPropertiesBesideKeys()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.xml"));
    // The camera has "ismounted" where isMounted is not one of its keys. The volume has both
    // spellings, which puts the odd one beside a real key. It also gives "size" twice, once as the
    // key with 12 and once as a raw property with other text.
    QVERIFY(writeFile(source, R"(<machine>
  <device udi="/org/nembra/corvane/fakehw/camera">
    <property key="name">Camera</property>
    <property key="interfaces">Camera</property>
    <property key="ismounted">raw text</property>
    <property key="accessMethod">ptp</property>
  </device>
  <device udi="/org/nembra/corvane/fakehw/volume">
    <property key="name">Volume</property>
    <property key="interfaces">StorageAccess,StorageVolume</property>
    <property key="ismounted">true</property>
    <property key="isMounted">true</property>
    <property key="mountPoint">/media/stick</property>
    <property key="size">12</property>
    <property raw="size">3 sectors</property>
  </device>
</machine>)"));
    useFile(source);
    QList<MachineRecorder::Loss> losses;
    const QByteArray recording = recordThread(false, false, &losses);
    QVERIFY2(losses.isEmpty(), qPrintable(lossText(losses)));
    // "ismounted" is near no key a camera reads, so it stays a key there.
    QVERIFY(recording.contains("<property key=\"ismounted\">raw text</property>"));
    // Written as a key on the volume, this would look like a misspelt isMounted, so it moves to
    // the raw namespace with its value unchanged.
    QVERIFY(recording.contains("<property raw=\"ismounted\">true</property>"));
    QVERIFY(recording.contains("<property key=\"size\">12</property>"));
    QVERIFY(recording.contains("<property raw=\"size\">3 sectors</property>"));

    const QString file = dir.filePath(QStringLiteral("recording.xml"));
    QVERIFY(writeFile(file, recording));
    QCOMPARE(checkProblems(file), QStringList());
    useFile(file);
    Corvane::Device volume(fakeUdi("volume"));
    const auto *generic = volume.as<Corvane::GenericInterface>();
    QCOMPARE(generic->property(QStringLiteral("ismounted")).toString(), QStringLiteral("true"));
    // One name, two answers: the generic interface shows the raw text, while size() below still
    // reads 12 from the key.
    QCOMPARE(generic->property(QStringLiteral("size")).toString(), QStringLiteral("3 sectors"));
    QCOMPARE(volume.as<Corvane::StorageVolume>()->size(), 12ULL);
}

void tst_Record::anonymizedStandIns()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("private.xml"));
    // Some values are ambiguous by design: "data" is both a disc's label and its content type, and
    // 2400 is both a serial number and a clock speed. The user name appears only inside paths and
    // a host name, so it has to be recognized there.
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
    // The last two are fragments: "nas." finds the start of the host name, "on nas" the tail of
    // the share's product text.
    for (const char *secret : {"WD12345", "Holidays", "0f3b5c7a", "alice", "nas.", "on nas"})
        QVERIFY2(!hidden.contains(secret), secret);
    // What is no secret stays.
    QVERIFY(hidden.contains("<property key=\"mountPoint\">/</property>"));
    QVERIFY(hidden.contains("nfs://"));

    const QString file = dir.filePath(QStringLiteral("hidden.xml"));
    QVERIFY(writeFile(file, hidden));
    QCOMPARE(checkProblems(file), QStringList());
    useFile(file);
    // The UDIs have changed, so the volume is found by its interfaces. The root volume has no
    // Block interface, which leaves the labelled volume as the one match.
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
    // The source's UDI ends in "volume_label_Holidays". Only the secret part may change, and it
    // must change to the same text as the label.
    QVERIFY2(volume.udi().endsWith(QStringLiteral("volume_label_") + label), qPrintable(volume.udi()));
    // The mount point and the paths below it lead to the same storage; the share's UDI, its
    // mount point and its URL's host changed alike.
    const QString mountPoint = volume.as<Corvane::StorageAccess>()->filePath();
    QVERIFY(mountPoint.startsWith(QStringLiteral("/home/user1/")));
    // The root volume at "/" contains this path as well, so the lookup must settle on the longer
    // mount point. The photo need not exist, as the question is about the path alone.
    QCOMPARE(Corvane::Device::storageAccessFromPath(mountPoint + QStringLiteral("/photo.jpg")).udi(),
             volume.udi());
    const QList<Corvane::Device> shares = Corvane::Device::listFromType(Corvane::DeviceInterface::NetworkShare);
    QCOMPARE(shares.size(), 1);
    Corvane::Device share = shares.constFirst();
    const QString shareMount = share.as<Corvane::StorageAccess>()->filePath();
    QVERIFY(shareMount.startsWith(QStringLiteral("/home/user1/")));
    // The source's UDI ends in "/share/home/alice/nas", which is "/share" followed by the mount
    // point, and that relation must survive.
    QVERIFY2(share.udi().endsWith(QStringLiteral("/share") + shareMount), qPrintable(share.udi()));
    const QString host = share.as<Corvane::NetworkShare>()->url().host();
    // An NFS source has the form host:path, so the text before the colon must be the host of the
    // URL.
    QVERIFY(share.as<Corvane::GenericInterface>()->property(QStringLiteral("source")).toString()
                    .startsWith(host + QLatin1Char(':')));
    QCOMPARE(volume.as<Corvane::StorageVolume>()->uuid().size(), 36);
    // A secret is replaced where it stands as that secret, not wherever its text appears.
    const Corvane::Device disc(fakeUdi("disc"));
    // The disc's label is replaced although the same word stays as its content type below.
    QVERIFY(disc.as<Corvane::OpticalDisc>()->label() != QStringLiteral("data"));
    QCOMPARE(disc.as<Corvane::OpticalDisc>()->availableContent(),
             Corvane::OpticalDisc::ContentTypes(Corvane::OpticalDisc::Data));
    const Corvane::Device cpu(fakeUdi("cpu"));
    QCOMPARE(cpu.as<Corvane::Processor>()->maxSpeed(), 2400);
    QVERIFY(cpu.as<Corvane::GenericInterface>()->property(QStringLiteral("serial_number"))
                    .toString().startsWith(QStringLiteral("SERIAL")));
}

namespace {

// The forms in which a secret stands in a machine's properties: as written, in udev's \xNN
// escaping, with '_' for blanks, percent-encoded, and without dashes (a UUID in DM_UUID).
QStringList formsOf(const QString &secret)
{
    QString escaped;
    for (const QChar c : secret) {
        // Letters, digits and these signs stand as they are; other characters become \x and two
        // hexadecimal digits. "USB STICK" turns into "USB\x20STICK", and the quote in "Alice's
        // Photos" into \x27.
        if (c.isLetterOrNumber() || QStringLiteral("#+-.:=@_").contains(c))
            escaped += c;
        else
            escaped += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    }
    // "USB STICK" gives four different forms: itself, the escaped one, USB_STICK and USB%20STICK.
    // A plain word such as "alice" comes out the same each time, and removing duplicates leaves
    // one.
    QStringList forms{secret, escaped, QString(secret).replace(QLatin1Char(' '), QLatin1Char('_')),
                      QString::fromLatin1(QUrl::toPercentEncoding(secret)),
                      QString(secret).remove(QLatin1Char('-'))};
    forms.removeDuplicates();
    return forms;
}

} // namespace

// A described machine carries its owner's name, serials, WWNs, UUIDs, a label and a partition
// name with blanks and a quote, hosts and shares where a Linux machine shows them: udev's
// properties and link lists, mount points, share names and URLs. The anonymized recording
// holds none of them in any form, and each stand-in is one value wherever its secret stood.
void tst_Record::secretsLeaveNoTrace()
{
    useFile(testData(QStringLiteral("secrets.xml")));
    QList<MachineRecorder::Loss> losses;
    const QString hidden = QString::fromUtf8(recordThread(true, false, &losses));
    // Replacing a secret is not a loss: the list must stay empty although values were changed.
    QVERIFY2(losses.isEmpty(), qPrintable(lossText(losses)));
    // Some entries carry a neighbouring sign, such as the slashes around "nas", so they match the
    // host as it stands in a path or URL rather than any word containing those letters.
    const char *const secrets[] = {"S3Z9NB0K123456A",
                                   "5002538e40a1b2c3",
                                   "8a1c2f3e-1b2c-4d5e-9f00-112233445566",
                                   "0f3b5c7a-9d1e-4f20-8a3b-5c7d9e1f2a3b",
                                   "1f2e3d4c-5b6a-4978-8a9b-0c1d2e3f4a5b",
                                   "USB STICK",
                                   "Alice's Photos",
                                   "alice",
                                   "fileserver",
                                   "bob$",
                                   "//nas",
                                   "nas/"};
    for (const char *secret : secrets) {
        // Ignoring case finds a UUID or WWN written in capitals, and lets "alice" match the
        // capitalized name in the label too.
        for (const QString &form : formsOf(QLatin1String(secret)))
            QVERIFY2(!hidden.contains(form, Qt::CaseInsensitive), qPrintable(form));
    }
    // Covers the host name as the whole text of a property, where no slash stands beside it for
    // the list above to match.
    QVERIFY(!hidden.contains(QStringLiteral(">nas<")));
    // What is no secret stays.
    QVERIFY(hidden.contains(QStringLiteral("<property key=\"ID_MODEL\">Samsung_SSD_860_EVO<")));
    QVERIFY(hidden.contains(QStringLiteral("<property key=\"maxSpeed\">2400<")));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("hidden.xml"));
    QVERIFY(writeFile(file, hidden.toUtf8()));
    QCOMPARE(checkProblems(file), QStringList());
    useFile(file);
    // Reads a property by its name through the generic interface, so udev's values can be set
    // against what the typed interfaces answer.
    const auto raw = [](const Corvane::Device &device, const char *name) {
        return device.as<Corvane::GenericInterface>()->property(QLatin1String(name)).toString();
    };
    const Corvane::Device volume(fakeUdi("disk1"));
    const QString label = volume.as<Corvane::StorageVolume>()->label();
    const QString links = raw(volume, "DEVLINKS");
    QCOMPARE(raw(volume, "ID_FS_LABEL"), label);
    QCOMPARE(raw(volume, "ID_FS_LABEL_ENC"), label);
    QCOMPARE(volume.product(), label);
    // The link list is separated by blanks. The trailing blank makes the label match to the end of
    // its link, so a longer name that merely begins with it does not pass.
    QVERIFY2(links.contains(QStringLiteral("/by-label/") + label + QLatin1Char(' ')), qPrintable(links));
    QCOMPARE(raw(volume, "ID_PART_ENTRY_NAME"), raw(volume, "PARTNAME"));
    QVERIFY(links.contains(QStringLiteral("/by-partlabel/") + raw(volume, "PARTNAME") + QLatin1Char(' ')));
    // Only the property is lowered: uuid() must answer in lower case even when udev's text has
    // capitals.
    QCOMPARE(raw(volume, "ID_FS_UUID").toLower(), volume.as<Corvane::StorageVolume>()->uuid());
    QVERIFY(links.contains(QStringLiteral("/by-uuid/") + raw(volume, "ID_FS_UUID")));
    QVERIFY(links.contains(QStringLiteral("/by-partuuid/") + raw(volume, "ID_PART_ENTRY_UUID")));
    const Corvane::Device disk(fakeUdi("disk"));
    QVERIFY(links.contains(QStringLiteral("/by-id/ata-") + raw(disk, "ID_SERIAL") + QStringLiteral("-part1")));
    QVERIFY(links.contains(QStringLiteral("/by-id/wwn-") + raw(disk, "ID_WWN") + QStringLiteral("-part1")));

    // The NFS share is named after its owner, whose name the mount points give: one stand-in.
    // The Windows share's name is its own secret, the same in its URL, source, mount point
    // and UDI.
    const QList<Corvane::Device> shares = Corvane::Device::listFromType(Corvane::DeviceInterface::NetworkShare);
    QCOMPARE(shares.size(), 2);
    for (const Corvane::Device &share : shares) {
        const QUrl url = share.as<Corvane::NetworkShare>()->url();
        const QString mountPoint = share.as<Corvane::StorageAccess>()->filePath();
        QVERIFY2(url.path().endsWith(QLatin1Char('/') + share.product()), qPrintable(url.toString()));
        QCOMPARE(share.vendor(), url.host());
        QVERIFY(share.udi().endsWith(QStringLiteral("/share") + mountPoint));
        if (share.as<Corvane::NetworkShare>()->type() == Corvane::NetworkShare::Cifs) {
            // A Windows share's source is written //host/share, so it can be put together from the
            // URL's host and the product and compared as a whole.
            QCOMPARE(raw(share, "source"), QStringLiteral("//%1/%2").arg(url.host(), share.product()));
            QCOMPARE(mountPoint, QStringLiteral("/mnt/") + share.product());
        } else {
            // For NFS the source is host:path. The product must also equal the user's directory
            // under /home, because the source machine uses one name for both.
            QCOMPARE(raw(share, "source"), url.host() + QLatin1Char(':') + url.path());
            QVERIFY2(mountPoint.startsWith(QStringLiteral("/home/%1/").arg(share.product())),
                     qPrintable(mountPoint));
        }
    }
}

// Runs the built program and pins down what scripts rely on: where output goes, the wording of
// notes and the exit codes, which are 0 for success, 2 for an invalid query and 3 for a file that
// cannot be written.
void tst_Record::commandLine()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sample.xml"));
    const auto run = [](const QStringList &arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The variable is taken out of the child's environment, so the --machine option alone
        // decides which machine the program sees.
        environment.remove(QStringLiteral("CORVANE_FAKEHW"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(CORVANE_HW_PROGRAM), arguments);
        process.waitForFinished(60000);
        // Exit code, standard output and standard error, in that order. The output stays as bytes
        // because it is compared with a file, while the messages are decoded for text checks.
        return std::make_tuple(process.exitCode(), process.readAllStandardOutput(),
                               QString::fromUtf8(process.readAllStandardError()));
    };
    const QStringList sample{QStringLiteral("--machine"), QStringLiteral(":sample")};

    auto [code, out, err] = run(sample + QStringList{QStringLiteral("record"),
                                                     QStringLiteral("--output"), file});
    QCOMPARE(code, 0);
    // With --output the recording goes to the file and the note to standard error, so standard
    // output stays empty.
    QVERIFY(out.isEmpty());
    QCOMPARE(err, QStringLiteral("corvane-hw: recorded 20 device(s) into %1; 'corvane-hw check "
                                 "%1' reads it as the library does\n")
                          .arg(file));
    std::tie(code, out, err) = run({QStringLiteral("check"), file});
    QCOMPARE(code, 0);
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    std::tie(code, out, err) = run(sample + QStringList{QStringLiteral("record")});
    QCOMPARE(code, 0);
    // Without --output the recording goes to standard output, byte for byte what the file holds
    // and with no note mixed in.
    QCOMPARE(out, written.readAll());

    // A query keeps the matching devices and the ancestors they need.
    std::tie(code, out, err) = run(sample + QStringList{QStringLiteral("record"),
                                                        QStringLiteral("--query"),
                                                        QStringLiteral("IS OpticalDisc")});
    QCOMPARE(code, 0);
    // The first part of the pattern runs to the last slash inside the quotes, so only the final
    // piece is captured: a UDI ending in "/fakehw/computer" gives "computer".
    const QRegularExpression udis(QStringLiteral("<device udi=\"[^\"]*/([^\"/]*)\">"));
    QStringList names;
    for (auto it = udis.globalMatch(QString::fromUtf8(out)); it.hasNext();)
        names.append(it.next().captured(1));
    // The order counts too: the computer comes first, then the drive, then the disc, so a parent
    // is written before its child.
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

// Text that XML cannot carry (control characters, a carriage return, white space alone, an
// unpaired surrogate) in a machine whose file is named by bytes that are not UTF-8: the tool
// records it into a file named so too, check accepts that, and the library reads it back to
// the same answers.
void tst_Record::bytesSurviveTheFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    // The bytes 0xff and 0xfe never occur in UTF-8, so neither name can be decoded as such text.
    const QByteArray source = folder + "/source-\xff.xml";
    const QByteArray recorded = folder + "/recorded-\xfe.xml";
    QFile fixture(testData(QStringLiteral("file-forms.xml")));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    const QByteArray text = fixture.readAll();
    // The C functions take the name as bytes. A QString path would have to carry the stray byte
    // through a conversion to text.
    FILE *out = std::fopen(source.constData(), "wb");
    QVERIFY(out);
    QCOMPARE(std::fwrite(text.constData(), 1, size_t(text.size()), out), size_t(text.size()));
    std::fclose(out);

    // The names go through the shell as escapes: a QProcess argument is text.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("CORVANE_FAKEHW"));
    process.setProcessEnvironment(environment);
    // printf's %b turns \0377 into the byte 0xff and \0376 into 0xfe. The program is the first
    // argument after the script and so becomes $0, the names $1 and $2. Exit code 10 marks a
    // failed recording, while exec makes the result of check the result of the whole process.
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"),
                   QStringLiteral("in=$(printf '%b' \"$1\"); out=$(printf '%b' \"$2\"); "
                                  "\"$0\" --machine \"$in\" record --output \"$out\" || exit 10; "
                                  "exec \"$0\" check \"$out\""),
                   QStringLiteral(CORVANE_HW_PROGRAM),
                   QFile::decodeName(folder) + QStringLiteral("/source-\\0377.xml"),
                   QFile::decodeName(folder) + QStringLiteral("/recorded-\\0376.xml")});
    QVERIFY(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(process.exitCode() == 0,
             qPrintable(err + QString::fromUtf8(process.readAllStandardOutput())));
    // The program may succeed and still note something it could not hold, so the exit code alone
    // is not enough.
    QVERIFY2(!err.contains(QStringLiteral("not recorded")), qPrintable(err));

    // Set directly and not through useFile(), whose QString parameter is text and not the bytes of
    // this name.
    qputenv("CORVANE_FAKEHW", source);
    Corvane::DeviceManagerPrivate::resetThreadManager();
    const MachineAnswers before = machineAnswers(identity);
    // Proves that the source was really loaded under its odd name. Without it, two machines that
    // both failed to load could compare as equal.
    QVERIFY(before.contains(fakeUdi("stick")));
    qputenv("CORVANE_FAKEHW", recorded);
    Corvane::DeviceManagerPrivate::resetThreadManager();
    const MachineAnswers after = machineAnswers(identity);
    QCOMPARE(after, before);
    // Removed through the same byte names that created them, which also shows that the program
    // wrote to exactly the name it was given.
    QCOMPARE(std::remove(source.constData()), 0);
    QCOMPARE(std::remove(recorded.constData()), 0);
}

// The computer running the test, through whichever backends the library has for it: the
// recording, anonymized or not, checks cleanly, lists every device the tool lists, and the
// tool reports nothing that the recording could not hold.
void tst_Record::thisComputer()
{
    // One QProcess serves all the runs. Each must have finished before the next start, and its
    // output is read before that start.
    QTemporaryDir dir;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("CORVANE_FAKEHW"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(CORVANE_HW_PROGRAM), {QStringLiteral("list")});
    QVERIFY(process.waitForFinished(60000));
    // The list prints one line per device, so the newlines give the number the recordings must
    // match.
    const qsizetype devices = process.readAllStandardOutput().count('\n');
    for (const bool anonymize : {false, true}) {
        const QString file = dir.filePath(anonymize ? QStringLiteral("anonymized.xml")
                                                    : QStringLiteral("plain.xml"));
        QStringList arguments{QStringLiteral("record"), QStringLiteral("--output"), file};
        if (anonymize)
            arguments.append(QStringLiteral("--anonymize"));
        process.start(QStringLiteral(CORVANE_HW_PROGRAM), arguments);
        QVERIFY(process.waitForFinished(60000));
        // Read before the check is started, because the notes of the recording are judged after
        // its exit code.
        const QByteArray notes = process.readAllStandardError();
        QVERIFY2(process.exitCode() == 0, notes.constData());
        QVERIFY2(!notes.contains("not recorded"), notes.constData());
        process.start(QStringLiteral(CORVANE_HW_PROGRAM), {QStringLiteral("check"), file});
        QVERIFY(process.waitForFinished(60000));
        // The checker's findings are on standard output, so that is what a failure shows.
        QVERIFY2(process.exitCode() == 0, process.readAllStandardOutput().constData());
        QFile recorded(file);
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        // The blank in the pattern limits the count to opening tags with attributes. Anonymizing
        // may change values but must neither merge nor drop a device.
        QCOMPARE(recorded.readAll().count("<device "), devices);
    }
}

CORVANE_TEST(tst_Record)
#include "tst_record.moc"
