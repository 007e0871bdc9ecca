// SPDX-License-Identifier: MIT
// The fake backend's key table is what both the library and corvane-hw check read: for every
// key, each text the checker accepts reads back through the library as the value it stands for.
#include "../common/testmachine.h"
#include "../common/testregistry.h"

#include "backends/fake/fakekeys.h"
#include "machinechecker.h"

#include <Corvane/Device>
#include <Corvane/Battery>

#include <QtCore/QDateTime>
#include <QtCore/QMetaEnum>
#include <QtCore/QMetaProperty>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtCore/QXmlStreamWriter>
#include <QtTest/QTest>

using namespace Corvane;
using namespace Corvane::Backends::Fake;

namespace {

// One device of the machine file to come: text goes under the rule's key, with the companions
// beside it. rule is a borrowed pointer into the key table. The samples are still read long after
// the loop over keyRules() that made them, so that table must stay in place.
struct Sample
{
    const KeyRule *rule;
    QString text;
    QVariant expected;                  // what the facade property reads
    QMap<QString, QString> companions;  // other keys the reading needs
};

// The texts the checker accepts for a rule, each with the value it must read as.
QList<Sample> samplesOf(const KeyRule &rule)
{
    QList<Sample> samples;
    // Captures by reference and stores the address of the caller's rule, which is why samplesOf()
    // must be given a row of the table and not a temporary copy.
    const auto add = [&](const QString &text, const QVariant &expected,
                         const QMap<QString, QString> &companions = {}) {
        samples.append({&rule, text, expected, companions});
    };
    switch (rule.kind) {
    case KeyKind::Text:
        add(QStringLiteral("sample-text"), QStringLiteral("sample-text"));
        break;
    case KeyKind::TextList:
        add(QStringLiteral("one,two"), QStringList{QStringLiteral("one"), QStringLiteral("two")});
        break;
    case KeyKind::Boolean:
        add(QStringLiteral("true"), true);
        add(QStringLiteral("1"), true);
        add(QStringLiteral("false"), false);
        add(QStringLiteral("0"), false);
        break;
    case KeyKind::Int:
        // The negative number shows that the sign survives as well as the digits.
        add(QStringLiteral("42"), 42);
        add(QStringLiteral("-7"), -7);
        break;
    case KeyKind::LongLong:
        // Lies below -2147483648, so a reading that passed through a 32-bit int would come back
        // changed.
        add(QStringLiteral("-9000000000"), qlonglong(-9000000000LL));
        break;
    case KeyKind::ULongLong:
        // Above the signed 64-bit maximum of 9223372036854775807 and below the unsigned one, so
        // only an unsigned 64-bit reading returns it intact.
        add(QStringLiteral("18000000000000000000"), qulonglong(18000000000000000000ULL));
        break;
    case KeyKind::Double:
        // 11.5 has an exact binary form, so sameValue() can compare it without a tolerance.
        add(QStringLiteral("11.5"), 11.5);
        break;
    case KeyKind::DateTime:
        add(QStringLiteral("2024-01-02T03:04:05"),
            QDateTime::fromString(QStringLiteral("2024-01-02T03:04:05"), Qt::ISODate));
        break;
    case KeyKind::Name:
        // A rule of this kind, like the two list kinds below, must have a names table, because the
        // pointer is followed unchecked.
        for (const KeyName &name : *rule.names)
            add(QLatin1String(name.text), name.value);
        break;
    case KeyKind::NameList:
    // Each name is tried alone, then all of them in one comma-separated text whose value is the
    // bitwise OR. Names worth 1, 2 and 4 give three samples and a fourth that expects 7. Two names
    // with the same value do not disturb the sum, as OR adds a bit once.
    case KeyKind::SimplifiedNameList: {
        int all = 0;
        for (const KeyName &name : *rule.names) {
            add(QLatin1String(name.text), name.value);
            all |= name.value;
        }
        add(rule.names->texts().join(QLatin1Char(',')), all);
        break;
    }
    case KeyKind::IntList:
        add(QStringLiteral("8,16"), QVariant::fromValue(QList<int>{8, 16}));
        break;
    case KeyKind::Technology:
        // Both ends are included, so the lowest and the highest technology each get a sample.
        for (int value = lowestTechnology(); value <= highestTechnology(); ++value)
            add(QString::number(value), value);
        break;
    case KeyKind::InterfaceList:
        break; // every sample device lists its interface
    }
    // A full level below 1 is a problem of its own: the charge percent reads as 0.
    if (rule.id == Key::LastFullLevel)
        samples.removeIf([](const Sample &sample) { return sample.expected.toInt() < 1; });
    // Keys whose facade property is computed from more than the key itself.
    for (Sample &sample : samples) {
        switch (rule.id) {
        case Key::CurrentLevel:
            // The facade answers a percentage of the full level: a text of 42 beside a full level
            // of 200 must read as 42 * 100 / 200 = 21. Integer division drops the fraction, so -7
            // gives -3.
            sample.companions = {{QStringLiteral("lastFullLevel"), QStringLiteral("200")}};
            sample.expected = sample.expected.toInt() * 100 / 200;
            break;
        case Key::LastFullLevel:
            // The same percentage seen from the other key: a full level of 42 under a current
            // level of 84 must read as 84 * 100 / 42 = 200. The removal of values below 1 has to
            // come before this loop, or the division could meet a zero.
            sample.companions = {{QStringLiteral("currentLevel"), QStringLiteral("84")}};
            sample.expected = 84 * 100 / sample.expected.toInt();
            break;
        case Key::AccessMethod:
            // The facade gives a list even for a single method, so the text is expected as its one
            // element.
            sample.expected = QStringList{sample.text};
            break;
        case Key::GphotoSupport:
            sample.expected = sample.expected.toBool() ? QStringList{QStringLiteral("gphoto")}
                                                       : QStringList();
            break;
        case Key::Mounted:
            // A mounted access names its mount point, as the checker asks.
            sample.companions = {{QStringLiteral("mountPoint"), QStringLiteral("/media/x")}};
            break;
        default:
            break;
        }
    }
    return samples;
}

// The index is the sample's position in the list. It is the only link between a device in the file
// and its expectation, so the writing and the reading loop must walk the same unchanged list.
QString sampleUdi(int index)
{
    return fakeUdi("key") + QString::number(index);
}

// What the device reads for the sample's key: a facade property or the device's own field.
QVariant readBack(Device &device, const KeyRule &rule)
{
    // Rows without an interface belong to the device itself and have no property name to look up.
    // A new row of this sort needs a case here: the default gives an invalid value and its samples
    // then fail.
    if (rule.type == DeviceInterface::Unknown) {
        switch (rule.id) {
        case Key::Name:
            return device.product();
        case Key::Vendor:
            return device.vendor();
        case Key::Parent:
            return device.parentUdi();
        case Key::Icon:
            return device.icon();
        default:
            return QVariant();
        }
    }
    // An invalid value, which matches no expectation, when the row names no facade property.
    const QObject *facade = device.asDeviceInterface(rule.type);
    if (!facade || facade->metaObject()->indexOfProperty(rule.property) < 0)
        return QVariant();
    return facade->property(rule.property);
}

// Bridges the two places where the facade's type differs from the expectation's. An invalid value
// has neither type, falls through to the last comparison and equals no sample.
bool sameValue(const QVariant &read, const QVariant &expected)
{
    // The expectation holds the plain integer of the names table while the property has its own
    // enumeration type, so both are compared as numbers.
    if (read.metaType().flags() & QMetaType::IsEnumeration)
        return read.toLongLong() == expected.toLongLong();
    // Samples for URL keys are written as text, so the URL is turned back into text first.
    if (read.metaType() == QMetaType::fromType<QUrl>())
        return read.toUrl().toString() == expected.toString();
    return read == expected;
}

} // namespace

class tst_MachineKeys : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tableOrderMatchesKeys();
    void acceptedTextsReadBack();
    void fallbackNamesAreTheFacadeNames();
};

void tst_MachineKeys::tableOrderMatchesKeys()
{
    // keyRule() finds a row by its position.
    const QList<KeyRule> &rules = keyRules();
    for (int i = 0; i < rules.size(); ++i) {
        // A row inserted, dropped or moved without the same change in Key shifts the rows after
        // it, and the first shifted index fails here.
        QCOMPARE(int(rules.at(i).id), i);
        // A row has a property name exactly when it has an interface. readBack() depends on that
        // when it hands the name to the meta-object.
        QCOMPARE(rules.at(i).type == DeviceInterface::Unknown, rules.at(i).property == nullptr);
    }
}

// Puts every sample into one file as a device of its own, so that the companions of one cannot
// affect another. The checker judges that file first, then the library reads the same file and
// each device is asked for its sample's value.
void tst_MachineKeys::acceptedTextsReadBack()
{
    QList<Sample> samples;
    for (const KeyRule &rule : keyRules())
        samples += samplesOf(rule);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("every-key.xml"));
    {
        // The inner block ends the life of the writer and the file, so the text is flushed and
        // closed before the checker opens it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QXmlStreamWriter writer(&file);
        // Gives each element its own line, so the line number in a reported problem leads to one
        // property.
        writer.setAutoFormatting(true);
        writer.writeStartElement(QStringLiteral("machine"));
        for (int i = 0; i < samples.size(); ++i) {
            const Sample &sample = samples.at(i);
            QMap<QString, QString> properties = sample.companions;
            properties.insert(QStringLiteral("name"), QStringLiteral("Sample"));
            if (sample.rule->type != DeviceInterface::Unknown)
                properties.insert(QStringLiteral("interfaces"),
                                  DeviceInterface::typeToString(sample.rule->type));
            // Inserted last on purpose: a map insert replaces the earlier value, so a row whose
            // key is "name" keeps its sample text instead of "Sample".
            properties.insert(QLatin1String(sample.rule->key), sample.text);
            writer.writeStartElement(QStringLiteral("device"));
            writer.writeAttribute(QStringLiteral("udi"), sampleUdi(i));
            for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
                writer.writeStartElement(QStringLiteral("property"));
                writer.writeAttribute(QStringLiteral("key"), it.key());
                writer.writeCharacters(it.value());
                writer.writeEndElement();
            }
            writer.writeEndElement();
        }
        writer.writeEndElement();
    }

    // The checker accepts every sample, except parents that name no device of the file.
    QStringList problems;
    MachineChecker checker([&](const MachineChecker::Problem &problem) {
        // Matches the start of the checker's own message. If that wording changes, the parent
        // sample counts as a problem.
        if (!problem.message.startsWith(QLatin1String("parent 'sample-text' names no device")))
            problems.append(QStringLiteral("%1: %2").arg(problem.line).arg(problem.message));
    });
    // A true result does not mean that nothing was reported: problems arrive through the callback,
    // so both are asserted.
    QVERIFY(checker.check(path));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));

    // The path must be in the environment before the manager is reset, so that the devices made
    // below come from the new file.
    qputenv("CORVANE_FAKEHW", path.toLocal8Bit());
    DeviceManagerPrivate::resetThreadManager();
    for (int i = 0; i < samples.size(); ++i) {
        const Sample &sample = samples.at(i);
        Device device(sampleUdi(i));
        QVERIFY(device.isValid());
        const QVariant read = readBack(device, *sample.rule);
        QVERIFY2(sameValue(read, sample.expected),
                 qPrintable(QStringLiteral("%1 '%2' read as %3, expected %4")
                                    .arg(QLatin1String(sample.rule->key), sample.text,
                                         read.toString(), sample.expected.toString())));
    }
    useMachine(QString());
}

void tst_MachineKeys::fallbackNamesAreTheFacadeNames()
{
    // Reading a text no table holds gives the fallback, which the checker names in its
    // message: that name is the facade enumeration's key of the value read.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Counts the rules tried, so the test cannot pass by finding no rule of the Name kind.
    int checkedRules = 0;
    for (const KeyRule &rule : keyRules()) {
        if (rule.kind != KeyKind::Name)
            continue;
        const QString path = dir.filePath(QLatin1String(rule.key) + QLatin1String(".xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<machine><device udi=\"%1\"><property key=\"interfaces\">%2"
                                  "</property><property key=\"%3\">no-such-name</property>"
                                  "</device></machine>")
                           .arg(fakeUdi("d"), DeviceInterface::typeToString(rule.type),
                                QLatin1String(rule.key))
                           .toUtf8());
        // QFile buffers its writes, so the file is closed before the library is pointed at it.
        file.close();
        qputenv("CORVANE_FAKEHW", path.toLocal8Bit());
        DeviceManagerPrivate::resetThreadManager();
        Device device(fakeUdi("d"));
        const QObject *facade = device.asDeviceInterface(rule.type);
        QVERIFY(facade);
        const QMetaProperty property =
                facade->metaObject()->property(facade->metaObject()->indexOfProperty(rule.property));
        // Also catches a property the facade lacks: its index is -1, which yields an invalid
        // QMetaProperty that is no enumeration. The message then names the key.
        QVERIFY2(property.isEnumType(), rule.key);
        const int value = property.read(facade).toInt();
        QCOMPARE(value, rule.names->fallback);
        // The number alone would not show a stale name in the table. valueToKey() gives null for a
        // value without a key, which compares as empty text.
        QCOMPARE(QLatin1String(property.enumerator().valueToKey(value)),
                 QLatin1String(rule.names->fallbackName));
        ++checkedRules;
    }
    QVERIFY(checkedRules > 0);
    useMachine(QString());
}

CORVANE_TEST(tst_MachineKeys)
#include "tst_machinekeys.moc"
