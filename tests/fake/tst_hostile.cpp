// SPDX-License-Identifier: MIT
// Machine files written to hurt the reader: broken, huge, deep, self-expanding, pointing
// outside themselves, wrongly encoded. Each must end in the reader's warning or in a working
// machine, without a crash and in bounded time and memory. The big inputs are generated here.
#include "backends/fake/fakedevice.h"
#include "backends/fake/fakemachinestream.h"
#include "backends/fake/fakemanager.h"

#include "../common/testmachine.h"
#include "../common/testregistry.h"

#include <Corvane/Device>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtCore/QXmlStreamReader>
#include <QtTest/QTest>

#include <functional>

using namespace Corvane;
using namespace Corvane::Backends::Fake;

namespace {

// QTest::ignoreMessage() compares a plain C string with the whole message, so this text must match
// the reader's warning letter for letter, function signature included.
const char parseWarning[] = "void Corvane::Backends::Fake::FakeManager::parseMachineFile() "
                            "Error while creating the QDomDocument.";

// The big inputs shrink when CORVANE_TEST_SMALL is set, for runs under valgrind.
bool smallRun()
{
    // Only the presence of the variable counts: an empty value or "0" selects the small run too.
    return qEnvironmentVariableIsSet("CORVANE_TEST_SMALL");
}

using Writer = std::function<bool(QFile &)>;

// A failed write (-1) and a short one both differ from the size and give false. The byte array is
// written by its size, so a NUL inside it reaches the file.
bool writeText(QFile &file, const QByteArray &text)
{
    return file.write(text) == text.size();
}

// Writes the chunk piece by piece, so the whole of a big input is never held in memory here. A
// count of 0 writes nothing and succeeds.
bool writeRepeated(QFile &file, const QByteArray &chunk, qint64 count)
{
    for (qint64 i = 0; i < count; ++i) {
        if (file.write(chunk) != chunk.size())
            return false;
    }
    return true;
}

// The head leaves machine and device open and the tail closes them, so a row only writes what goes
// between. The UDI ends in "d" because the tests look the device up with fakeUdi("d").
const QByteArray deviceHead = "<machine><device udi=\"/org/nembra/corvane/fakehw/d\">";
const QByteArray deviceTail = "</device></machine>\n";

// The secret a local file holds; an external entity must never bring it into a property.
const QByteArray secret = "top-secret-machine-file-content";

// A pipe that never ends: an open document element, then text for ever. Counts what it gave.
class EndlessDevice : public QIODevice
{
public:
    // Opened on construction, so the device can be handed to a stream at once.
    EndlessDevice() { open(QIODevice::ReadOnly); }
    // Sequential like a pipe: QIODevice then offers no seeking and no fixed size.
    bool isSequential() const override { return true; }
    // Counts the bytes handed to QIODevice, including those it has buffered ahead and nobody has
    // consumed yet.
    qint64 given = 0;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // The running total, not the index within this call, picks the byte, so the tag comes out
        // whole however the reads are cut. A first read of 4 gives "<mac" and the next one goes on
        // at index 4 with 'h'; from the tenth byte on it is all 'x'.
        for (qint64 i = 0; i < maxSize; ++i, ++given)
            data[i] = given < 9 ? "<machine>"[given] : 'x';
        // Always the full amount, never 0 or -1, so the end of the data has to come from whoever
        // reads this device.
        return maxSize;
    }
    qint64 writeData(const char *, qint64) override { return -1; }
};

} // namespace

// Feeds machine files to a FakeManager and checks which devices come out and which messages are
// logged. The _data slots fill tables whose rows run through the slot of the same name. Rows of
// hostileFile() carry a function that writes the input, so big files are produced only when their
// row runs. The files written here live in one temporary directory, where initTestCase() has
// already put the secret that the external entity test points at.
class tst_Hostile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void hostileFile_data();
    void hostileFile();
    void externalEntityStaysOutside();
    void readErrorSaysWhereAndWhat_data();
    void readErrorSaysWhereAndWhat();
    void streamEndsAtItsLimit();
    void nonAsciiPathInEnvironment();

private:
    // Removed with its contents when the test object is destroyed.
    QTemporaryDir dir;
};

// Runs before the other slots, and QtTest skips them when it fails. The secret has to exist by
// then: an entity pointing at a missing file would expand to nothing for the wrong reason.
void tst_Hostile::initTestCase()
{
    QVERIFY(dir.isValid());
    QFile secretFile(dir.filePath(QStringLiteral("secret.txt")));
    QVERIFY(secretFile.open(QIODevice::WriteOnly));
    QVERIFY(writeText(secretFile, secret));
}

void tst_Hostile::hostileFile_data()
{
    // The column holds a function instead of the text, so building the table costs no memory for
    // the big inputs.
    QTest::addColumn<Writer>("writer");
    // -1: the file is refused with the parse warning; otherwise the number of devices.
    QTest::addColumn<int>("devices");
    // A property of device "d" and the length its value must have (-1: not checked).
    QTest::addColumn<QString>("key");
    // Counted in QString units, which equals the number of bytes for the plain ASCII values used
    // here.
    QTest::addColumn<qint64>("valueLength");

    // Keep this a whole multiple of 1 MiB: the row below writes bigText >> 20 chunks of 1 MiB, 100
    // in the full run and 1 in the small one, and expects bigText characters back.
    const qint64 bigText = smallRun() ? (1 << 20) : 100 * (1 << 20);
    const qint64 manyDevices = smallRun() ? 10000 : 1000000;
    // A constant expression, so the lambdas below use it without a capture; bigText and
    // manyDevices depend on the environment and must be captured.
    const int deepNesting = 10000;

    // The writer does nothing, but opening the file in hostileFile() has already created it with
    // no bytes.
    QTest::newRow("empty file") << Writer([](QFile &) { return true; }) << -1 << QString()
                                << qint64(-1);
    // Text without a single element, ending in control characters that XML 1.0 does not allow.
    QTest::newRow("not XML") << Writer([](QFile &f) {
        return writeText(f, "udi=/org/nembra/corvane/fakehw/d name=Disk\n\x01\x02\x03");
    }) << -1 << QString() << qint64(-1);
    // The input stops inside an attribute value, with the quote, the property tag and both outer
    // elements still open.
    QTest::newRow("truncated inside a property")
            << Writer([](QFile &f) { return writeText(f, deviceHead + "<property key=\"na"); })
            << -1 << QString() << qint64(-1);
    // XML allows one document element. Device "d" is complete before the second one starts, yet
    // the whole file has to be refused, not just its tail.
    QTest::newRow("second root element")
            << Writer([](QFile &f) {
                   return writeText(f, deviceHead + "<property key=\"name\">D</property>"
                                          + deviceTail + "<machine/>");
               })
            << -1 << QString() << qint64(-1);

    // The stream reader below the document tree accepts these; the document tree does not.
    QTest::newRow("document type declaration inside a property")
            << Writer([](QFile &f) {
                   return writeText(f, deviceHead + "<property key=\"name\">D<!DOCTYPE m>"
                                          "</property>" + deviceTail);
               })
            << -1 << QString() << qint64(-1);
    // The declaration sits in an element that is no property, so content the reader has no use for
    // must still be checked.
    QTest::newRow("document type declaration inside a skipped element")
            << Writer([](QFile &f) {
                   return writeText(f, deviceHead + "<property key=\"name\">D</property>"
                                          "<note><!DOCTYPE m></note>" + deviceTail);
               })
            << -1 << QString() << qint64(-1);
    // Comments may follow the document element but a document type declaration may not, so the
    // reader has to go on to the end of the file before it accepts any device.
    QTest::newRow("document type declaration after the document element")
            << Writer([](QFile &f) {
                   return writeText(f, deviceHead + "<property key=\"name\">D</property>"
                                          + deviceTail + "<!DOCTYPE m>");
               })
            << -1 << QString() << qint64(-1);
    // Both stand before the document element, where one alone would be accepted, as the next row
    // shows.
    QTest::newRow("two document type declarations")
            << Writer([](QFile &f) {
                   return writeText(f, "<!DOCTYPE m><!DOCTYPE m>" + deviceHead
                                          + "<property key=\"name\">D</property>" + deviceTail);
               })
            << -1 << QString() << qint64(-1);
    // The accepted counterpart of the rows above: one declaration, after a comment and before the
    // root. The reference &v; becomes "Acme", hence the length 4.
    QTest::newRow("one document type declaration with an entity")
            << Writer([](QFile &f) {
                   return writeText(f, "<!-- m --><!DOCTYPE m [<!ENTITY v \"Acme\">]>" + deviceHead
                                          + "<property key=\"name\">&v;</property>" + deviceTail);
               })
            << 1 << QStringLiteral("name") << qint64(4);

    // The value must come back at its full length, 100 * 1048576 = 104857600 characters in the
    // full run, so a reader that cut it short would fail the row.
    QTest::newRow("100 MB of text in one property")
            << Writer([bigText](QFile &f) {
                   return writeText(f, deviceHead + "<property key=\"name\">")
                           && writeRepeated(f, QByteArray(1 << 20, 'x'), bigText >> 20)
                           && writeText(f, "</property>" + deviceTail);
               })
            << 1 << QStringLiteral("name") << bigText;
    // The repeated devices have no properties and must not be listed: of 1000001 device elements
    // in the full run, only "d" counts. It comes last, so the reader has to get through all the
    // others to find it.
    QTest::newRow("a million empty devices, then one real")
            << Writer([manyDevices](QFile &f) {
                   return writeText(f, "<machine>")
                           && writeRepeated(f, "<device udi=\"/org/nembra/corvane/fakehw/e\"/>",
                                            manyDevices)
                           && writeText(f, "<device udi=\"/org/nembra/corvane/fakehw/d\">"
                                           "<property key=\"name\">D</property>"
                                           + deviceTail);
               })
            << 1 << QStringLiteral("name") << qint64(1);
    // The value is the text gathered from all levels below the property: "deep", 4 characters,
    // found under 10000 open elements.
    QTest::newRow("10000 nested elements inside a property")
            << Writer([](QFile &f) {
                   return writeText(f, deviceHead + "<property key=\"name\">")
                           && writeRepeated(f, "<n>", deepNesting) && writeText(f, "deep")
                           && writeRepeated(f, "</n>", deepNesting)
                           && writeText(f, "</property>" + deviceTail);
               })
            << 1 << QStringLiteral("name") << qint64(4);
    // The nested elements are closed again before the device starts, so skipping them must bring
    // the reader back to the level of the root, where "d" is found.
    QTest::newRow("10000 nested elements below the root")
            << Writer([](QFile &f) {
                   return writeText(f, "<machine>") && writeRepeated(f, "<n>", deepNesting)
                           && writeRepeated(f, "</n>", deepNesting)
                           && writeText(f, "<device udi=\"/org/nembra/corvane/fakehw/d\">"
                                           "<property key=\"name\">D</property>"
                                           + deviceTail);
               })
            << 1 << QStringLiteral("name") << qint64(1);
    // Each entity refers ten times to the one before it, so &l9; stands for 10^9 copies of "lol",
    // 3000000000 characters, from a file of less than a kilobyte. It must be refused and not
    // expanded.
    QTest::newRow("entity expansion bomb") << Writer([](QFile &f) {
        QByteArray doctype = "<!DOCTYPE machine [<!ENTITY l0 \"lol\">";
        // References inside an entity value are expanded when the entity is used, not when it is
        // declared, so the declarations cost little and the growth starts at &l9; in the property.
        for (int level = 1; level <= 9; ++level) {
            doctype += "<!ENTITY l" + QByteArray::number(level) + " \"";
            for (int i = 0; i < 10; ++i)
                doctype += "&l" + QByteArray::number(level - 1) + ';';
            doctype += "\">";
        }
        doctype += "]>";
        return writeText(f, doctype + deviceHead + "<property key=\"name\">&l9;</property>"
                                    + deviceTail);
    }) << -1 << QString() << qint64(-1);
    // The reader keeps a record per open element; deeper than it holds is refused.
    QTest::newRow("nested deeper than the reader holds")
            << Writer([](QFile &f) {
                   // 250000 open elements are 25 times the depth that the rows above expect to be
                   // read.
                   return writeText(f, deviceHead + "<property key=\"name\">D</property>")
                           && writeRepeated(f, "<n>", 250000);
               })
            << -1 << QString() << qint64(-1);
    // The bytes break the declared encoding in three ways: 0xE9 starts a three-byte sequence but a
    // space follows, 0xFF and 0xFE never occur in UTF-8, and 0xC3 lacks its second byte. The file
    // is refused; replacement characters would not do.
    QTest::newRow("bytes that are not UTF-8")
            << Writer([](QFile &f) {
                   return writeText(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + deviceHead
                                          + "<property key=\"name\">caf\xe9 \xff\xfe\xc3</property>"
                                          + deviceTail);
               })
            << -1 << QString() << qint64(-1);
    QTest::newRow("NUL byte in a property")
            << Writer([](QFile &f) {
                   // The NUL is appended as a char of its own, because a string literal turned
                   // into a QByteArray would end at it.
                   return writeText(f, deviceHead + "<property key=\"name\">a" + '\0'
                                          + "b</property>" + deviceTail);
               })
            << -1 << QString() << qint64(-1);
}

// Writes the row's file, announces the message it must cause, then reads it with a fresh manager.
// The same path serves every row.
void tst_Hostile::hostileFile()
{
    QFETCH(Writer, writer);
    QFETCH(int, devices);
    QFETCH(QString, key);
    QFETCH(qint64, valueLength);

    const QString path = dir.filePath(QStringLiteral("hostile.xml"));
    {
        // The block closes the file, which flushes it, before the manager reads it. Truncation
        // drops what an earlier row left behind when a failed check returned before the removal
        // below.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(writer(file));
    }

    // An announced message that never arrives fails the test as well, so this checks that the file
    // was refused or read as expected. It must come before the manager is created.
    if (devices < 0)
        QTest::ignoreMessage(QtWarningMsg, parseWarning);
    else
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Parsing fake")));
    // Messages matched by ignoreMessage() are taken out first, so this fails the row on any
    // further warning.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    {
        FakeManager manager(nullptr, path);
        // A refused file, -1 in the table, must leave no devices at all, hence the comparison with
        // 0.
        QCOMPARE(manager.allUdis().size(), qMax(devices, 0));
        if (devices > 0) {
            FakeDevice *device = manager.lookupDevice(fakeUdi("d"));
            QVERIFY(device);
            // Only the length is compared, so a failure prints two numbers and not 100 MB of text.
            QCOMPARE(device->property(key).toString().size(), valueLength);
        }
    }
    QFile::remove(path);
}

void tst_Hostile::externalEntityStaysOutside()
{
    const QString path = dir.filePath(QStringLiteral("external.xml"));
    // The encoded URL is plain ASCII with quotes and spaces escaped, so any temporary path fits
    // into the quoted system identifier.
    const QByteArray target = QUrl::fromLocalFile(dir.filePath(QStringLiteral("secret.txt")))
                                      .toEncoded();
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The brackets tell an entity that expanded to nothing, "[]", from a property that is
        // missing or empty.
        QVERIFY(writeText(file, "<!DOCTYPE machine [<!ENTITY ext SYSTEM \"" + target + "\">]>"
                                        + deviceHead + "<property key=\"name\">[&ext;]</property>"
                                        + deviceTail));
    }

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Parsing fake")));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    FakeManager manager(nullptr, path);
    FakeDevice *device = manager.lookupDevice(fakeUdi("d"));
    QVERIFY(device);
    // The entity expands to nothing; no value anywhere carries the file's content.
    QCOMPARE(device->property(QStringLiteral("name")).toString(), QStringLiteral("[]"));
    // Both iterators of the loop must come from one map, so it is kept in a variable.
    const QMap<QString, QVariant> all = device->allProperties();
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        QVERIFY(!it.key().contains(QLatin1String(secret)));
        QVERIFY(!it.value().toString().contains(QLatin1String(secret)));
    }
}

// Lines and columns of an error count from 1; a successful read reports 0 for both and an empty
// message.
void tst_Hostile::readErrorSaysWhereAndWhat_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("reason");
    QTest::addColumn<qint64>("line");
    QTest::addColumn<qint64>("column");
    QTest::addColumn<QString>("message");

    QTest::newRow("well-formed") << QByteArray(deviceHead + "<property key=\"name\">D</property>"
                                               + deviceTail)
                                 << int(FakeManager::ReadError::None) << qint64(0) << qint64(0)
                                 << QString();
    QTest::newRow("mismatched tag")
            << QByteArray("<machine>\n  <device udi=\"x\">\n    <property key=\"a\">b</prop>")
            << int(FakeManager::ReadError::NotWellFormed) << qint64(3) << qint64(31)
            << QStringLiteral("Opening and ending tag mismatch.");
    // Empty input is an error of its own at the very first position, not a machine without
    // devices.
    QTest::newRow("nothing") << QByteArray() << int(FakeManager::ReadError::NotWellFormed)
                             << qint64(1) << qint64(1)
                             << QStringLiteral("Premature end of document.");
}

void tst_Hostile::readErrorSaysWhereAndWhat()
{
    QFETCH(QByteArray, text);
    QFETCH(int, reason);
    QFETCH(qint64, line);
    QFETCH(qint64, column);
    QFETCH(QString, message);

    // The warning stays as it was; the detail is the reader's answer.
    if (reason != FakeManager::ReadError::None)
        QTest::ignoreMessage(QtWarningMsg, parseWarning);
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    // QBuffer works on the byte array it is given and makes no copy, so text has to outlive the
    // buffer and the manager reading from it.
    QBuffer buffer(&text);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    FakeManager manager(nullptr, &buffer, QStringLiteral("buffer"));
    const FakeManager::ReadError error = manager.readError();
    QCOMPARE(int(error.reason), reason);
    QCOMPARE(error.line, line);
    QCOMPARE(error.column, column);
    QCOMPARE(error.message, message);
    // Without a file path, the name passed to the constructor is what the manager reports.
    QCOMPARE(manager.machineFile(), QStringLiteral("buffer"));
    QCOMPARE(manager.allUdis().size(), reason == FakeManager::ReadError::None ? 1 : 0);
}

void tst_Hostile::streamEndsAtItsLimit()
{
    // The reader of a pipe takes the limit and one byte more, then stops, with its message.
    EndlessDevice endless;
    FakeMachineStream stream(&endless, 1 << 20);
    QXmlStreamReader reader(&stream);
    // Nothing in the endless text closes the document element, so the loop ends because the stream
    // does.
    while (!reader.atEnd())
        reader.readNext();
    QVERIFY(stream.exceeded());
    // The source device reads ahead into its own buffer, a few kilobytes at most.
    QVERIFY(endless.given <= (1 << 20) + (64 << 10));
    QCOMPARE(stream.exceededMessage(),
             QStringLiteral("the machine stream is longer than 1 MiB, the most read from a pipe "
                            "or device; save it to a regular file and read that file"));

    // A regular file passes whole whatever its size.
    QFile file(QStringLiteral(CORVANE_TEST_DATA "/machine.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The limit of 16 bytes is far below the size of the file, so reading it whole shows that the
    // limit is not applied here.
    FakeMachineStream whole(&file, 16);
    QCOMPARE(whole.readAll().size(), file.size());
    QVERIFY(!whole.exceeded());
}

void tst_Hostile::nonAsciiPathInEnvironment()
{
    // The environment holds the path in the local 8-bit encoding (UTF-8 in the test run).
    const QString subdir = dir.filePath(QStringLiteral("m\u00e4schine-\u65e5\u672c-\u00e9t\u00e9"));
    QVERIFY(QDir().mkpath(subdir));
    const QString path = subdir + QStringLiteral("/\u0444\u0430\u0439\u043b.xml");
    QVERIFY(QFile::copy(testData(QStringLiteral("machine.xml")), path));

    qputenv("CORVANE_FAKEHW", path.toLocal8Bit());
    // The variable is set before the reset, so the manager created for the next device query finds
    // it.
    DeviceManagerPrivate::resetThreadManager();
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Parsing fake")));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    const QList<Device> devices = Device::allDevices();
    // The count and the product name below belong to machine.xml in the test data and change with
    // it.
    QCOMPARE(devices.size(), 7);
    // value(0) gives a null pointer for an empty list, so the check below covers both no backend
    // and a backend of another type.
    auto *manager = qobject_cast<FakeManager *>(
            DeviceManagerPrivate::self()->backends().value(0));
    QVERIFY(manager);
    QCOMPARE(manager->machineFile(), path);
    QCOMPARE(Device(fakeUdi("acpi_CPU0")).product(), QStringLiteral("Solarus 3000"));

    // Both steps are undone, so a manager created later in this process does not go for the
    // temporary file.
    qunsetenv("CORVANE_FAKEHW");
    DeviceManagerPrivate::resetThreadManager();
}

CORVANE_TEST(tst_Hostile)
#include "tst_hostile.moc"
