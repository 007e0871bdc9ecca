// SPDX-License-Identifier: MIT
// A device's properties as the Linux backend keeps them: one array in name order over shared
// names, values as bytes; and the changes between two readings of a device.
#include "backends/linux/linuxdevicestate.h"

#include "../common/testregistry.h"

#include <corvane/genericinterface.h>

#include <QtTest/QTest>

using namespace Corvane::Backends::Linux;

using Changes = QMap<QString, int>;
using Texts = QMap<QString, QString>;

// Holds LinuxProperties against a QMap that gets the same operations, then checks what
// LinuxDeviceState::differences() reports for pairs of property sets. The first test keeps both
// containers side by side and compares them as whole maps, by single lookups and in iteration
// order. The second is driven by rows: differences_data() gives two maps and the expected changes,
// and differences() builds a LinuxProperties from each map before comparing.
class tst_LinuxProperties : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void behavesAsAMap();
    void differences_data();
    void differences();
};

// Inserted out of order, replaced, removed and squeezed, the properties answer as a map of
// the same operations does; a copy taken before the changes keeps what it had.
void tst_LinuxProperties::behavesAsAMap()
{
    LinuxProperties properties;
    Texts expected;
    // Applies one insertion to both containers, so expected stays the reference for what
    // properties must answer.
    const auto insert = [&](const QString &key, const QString &value) {
        properties.insert(key, value);
        expected.insert(key, value);
    };
    // These three names come in reverse order (size sorts after ID_FS_TYPE, and that after
    // DEVTYPE), so an array that merely appended would fail the key order check below.
    insert(QStringLiteral("size"), QStringLiteral("1000"));
    insert(QStringLiteral("ID_FS_TYPE"), QStringLiteral("ext4"));
    insert(QStringLiteral("DEVTYPE"), QStringLiteral("partition"));
    const LinuxProperties before = properties;
    insert(QStringLiteral("ID_FS_LABEL"), QStringLiteral("Fotos \u00e9t\u00e9"));
    insert(QStringLiteral("ID_FS_TYPE"), QStringLiteral("vfat"));
    // A null QString goes in here. QCOMPARE takes null and empty strings as equal, so the map
    // comparisons cannot tell them apart; the isNull() check further down can.
    insert(QStringLiteral("ID_FS_UUID"), QString());
    insert(QStringLiteral("removable"), QStringLiteral("0"));
    QVERIFY(properties.remove(QStringLiteral("DEVTYPE")));
    expected.remove(QStringLiteral("DEVTYPE"));
    QVERIFY(!properties.remove(QStringLiteral("DEVTYPE")));

    QCOMPARE(properties.toMap(), expected);
    properties.squeeze();
    QCOMPARE(properties.toMap(), expected);
    QCOMPARE(properties.value("ID_FS_TYPE"), QStringLiteral("vfat"));
    QCOMPARE(properties.value(QStringLiteral("ID_FS_LABEL")),
             QStringLiteral("Fotos \u00e9t\u00e9"));
    // Present and empty is not absent.
    QVERIFY(properties.contains("ID_FS_UUID"));
    QVERIFY(!properties.value("ID_FS_UUID").isNull());
    QVERIFY(properties.value("ID_FS_USAGE").isNull());
    QStringList keys;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        keys.append(it.key());
    // QMap sorts QString keys by code unit, capitals before small letters: ID_FS_LABEL,
    // ID_FS_TYPE, ID_FS_UUID, removable, size.
    QCOMPARE(keys, expected.keys());

    const Texts first{{QStringLiteral("DEVTYPE"), QStringLiteral("partition")},
                      {QStringLiteral("ID_FS_TYPE"), QStringLiteral("ext4")},
                      {QStringLiteral("size"), QStringLiteral("1000")}};
    QCOMPARE(before.toMap(), first);
    QVERIFY(before != properties);
    // Equality must not depend on how the properties came about: this set is built straight from
    // the map, without the replacement, removal and squeeze.
    QVERIFY(LinuxProperties(expected) == properties);
}

void tst_LinuxProperties::differences_data()
{
    QTest::addColumn<Texts>("before");
    QTest::addColumn<Texts>("after");
    QTest::addColumn<Changes>("changes");

    using GI = Corvane::GenericInterface;
    const QString a = QStringLiteral("A_FIRST");
    const QString b = QStringLiteral("B_SECOND");
    const QString c = QStringLiteral("c_attribute");
    const QString one = QStringLiteral("1");
    const QString two = QStringLiteral("2");
    QTest::newRow("the same") << Texts{{a, one}, {c, two}}
                              << Texts{{a, one}, {c, two}} << Changes();
    QTest::newRow("all new") << Texts() << Texts{{a, one}, {b, two}}
                             << Changes{{a, GI::PropertyAdded}, {b, GI::PropertyAdded}};
    QTest::newRow("all gone") << Texts{{a, one}, {b, two}} << Texts()
                              << Changes{{a, GI::PropertyRemoved}, {b, GI::PropertyRemoved}};
    // One row needs all three kinds: A_FIRST is only in before, B_SECOND only in after, and
    // c_attribute is in both but goes from 1 to 2.
    QTest::newRow("interleaved: gone, new and changed")
            << Texts{{a, one}, {c, one}}
            << Texts{{b, one}, {c, two}}
            << Changes{{a, GI::PropertyRemoved}, {b, GI::PropertyAdded}, {c, GI::PropertyModified}};
    QTest::newRow("emptied is a change, not a removal")
            << Texts{{a, one}} << Texts{{a, QString()}}
            << Changes{{a, GI::PropertyModified}};
}

void tst_LinuxProperties::differences()
{
    QFETCH(Texts, before);
    QFETCH(Texts, after);
    QTEST(LinuxDeviceState::differences(LinuxProperties(before), LinuxProperties(after)),
          "changes");
}

CORVANE_TEST(tst_LinuxProperties)
#include "tst_linuxproperties.moc"
