// SPDX-License-Identifier: MIT
// The network share facade over the fake share: the share type names, the location in
// tolerant parsing, the enumeration seen through the property system and the facade's
// defaults once the backend object is gone.
#include "backends/fake/fakenetworkshare.h"
#include "device_p.h"
#include "devicemanager_p.h"

#include "../common/testmachine.h"
#include "../common/testregistry.h"

#include <Corvane/Device>
#include <Corvane/DeviceNotifier>
#include <Corvane/GenericInterface>
#include <Corvane/NetworkShare>

#include <QtCore/QMetaEnum>
#include <QtTest/QTest>

using namespace Corvane;
using Corvane::Backends::Fake::FakeNetworkShare;

// Each data row gets its own init call. That matters for absentKeysAreAdded and
// defaultsWhenBackendGone, which alter the device they read.
class tst_NetworkShare : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();

    void type_data();
    void type();
    void url_data();
    void url();
    void absentKeysAreAdded();
    void defaultsWhenBackendGone();
};

void tst_NetworkShare::init()
{
    useMachine(QStringLiteral("network-shares.xml"));
    // The expectation is placed before the call that may print the message. If no matching message
    // arrives, Qt Test fails the row.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Parsing fake")));
    DeviceNotifier::instance();
}

void tst_NetworkShare::type_data()
{
    QTest::addColumn<QString>("udi");
    QTest::addColumn<NetworkShare::ShareType>("type");
    // The enumerator's name, compared with what the meta-object reports for the value read from
    // the property.
    QTest::addColumn<QByteArray>("key");

    QTest::newRow("nfs") << fakeUdi("share_nfs") << NetworkShare::Nfs << QByteArray("Nfs");
    QTest::newRow("cifs") << fakeUdi("share_cifs") << NetworkShare::Cifs << QByteArray("Cifs");
    QTest::newRow("smb3") << fakeUdi("share_smb3") << NetworkShare::Smb3 << QByteArray("Smb3");
    // The stored name has to match exactly. Other capitals, surrounding blanks and an absent key
    // all end in Unknown instead of an error.
    QTest::newRow("upper case NFS") << fakeUdi("share_upper") << NetworkShare::Unknown
                                    << QByteArray("Unknown");
    QTest::newRow("blanks around smb3") << fakeUdi("share_padded") << NetworkShare::Unknown
                                        << QByteArray("Unknown");
    QTest::newRow("absent key") << fakeUdi("share_bare") << NetworkShare::Unknown
                                << QByteArray("Unknown");
}

void tst_NetworkShare::type()
{
    QFETCH(QString, udi);
    QFETCH(NetworkShare::ShareType, type);
    QFETCH(QByteArray, key);

    NetworkShare *share = Device(udi).as<NetworkShare>();
    QVERIFY(share);
    QCOMPARE(share->type(), type);

    // Through the property system the value keeps its enumeration type, found by key name.
    const QVariant value = share->property("type");
    // The type is compared before the value, because an int holding the right number would pass
    // the name lookup below just as well.
    QCOMPARE(value.metaType(), QMetaType::fromType<NetworkShare::ShareType>());
    QCOMPARE(value.metaType().name(), "Corvane::NetworkShare::ShareType");
    const QMetaEnum meta = QMetaEnum::fromType<NetworkShare::ShareType>();
    // valueToKey gives a null name for a number that the enumeration does not list, so such a
    // value fails here.
    QCOMPARE(QByteArray(meta.valueToKey(value.toInt())), key);
}

void tst_NetworkShare::url_data()
{
    QTest::addColumn<QString>("udi");
    QTest::addColumn<QString>("url");

    QTest::newRow("nfs") << fakeUdi("share_nfs") << QStringLiteral("nfs://fileserver/export/home");
    // A blank comes out as %20. A percent sign that does not start a valid escape is itself
    // encoded as %25, so "%zz" reads "%25zz" and the rest of the location is kept.
    QTest::newRow("tolerant: blank and stray percent encoded")
            << fakeUdi("share_smb3") << QStringLiteral("smb://fileserver/my%20music%25zz");
    QTest::newRow("absent key") << fakeUdi("share_bare") << QString();
}

void tst_NetworkShare::url()
{
    QFETCH(QString, udi);
    QFETCH(QString, url);

    NetworkShare *share = Device(udi).as<NetworkShare>();
    // FullyEncoded is needed for the comparison, since the default form of toString may show an
    // encoded blank as a plain one.
    QCOMPARE(share->url().toString(QUrl::FullyEncoded), url);
    // Ties the two notions of empty together: an absent key gives an empty QUrl, and every stored
    // location gives one that is not.
    QCOMPARE(share->url().isEmpty(), url.isEmpty());
    QCOMPARE(share->property("url").metaType(), QMetaType::fromType<QUrl>());
    QCOMPARE(share->property("url").toUrl(), share->url());
}

void tst_NetworkShare::absentKeysAreAdded()
{
    Device device(fakeUdi("share_bare"));
    QVERIFY(!device.as<GenericInterface>()->allProperties().contains(QStringLiteral("type")));
    QVERIFY(!device.as<GenericInterface>()->allProperties().contains(QStringLiteral("url")));

    // The getters run for their effect on the property map, and their results are ignored.
    device.as<NetworkShare>()->type();
    device.as<NetworkShare>()->url();

    const QMap<QString, QVariant> after = device.as<GenericInterface>()->allProperties();
    QVERIFY(after.contains(QStringLiteral("type")));
    // The read leaves the key behind with an invalid value, so the map now lists a key for which
    // the machine has no data.
    QVERIFY(!after.value(QStringLiteral("type")).isValid());
    QVERIFY(after.contains(QStringLiteral("url")));
    QVERIFY(!after.value(QStringLiteral("url")).isValid());
}

void tst_NetworkShare::defaultsWhenBackendGone()
{
    NetworkShare *share = Device(fakeUdi("share_smb3")).as<NetworkShare>();
    // Smb3 differs from the fallback Unknown, so the comparison after the deletion can tell the
    // two states apart.
    QCOMPARE(share->type(), NetworkShare::Smb3);

    QObject *backendDevice =
            DeviceManagerPrivate::self()->privateForUdi(fakeUdi("share_smb3"))->backendObject();
    // Removes the fake share that type() has just used and leaves its device alive. The facade has
    // to notice the loss by itself.
    delete backendDevice->findChild<FakeNetworkShare *>();

    QVERIFY(!share->isValid());
    QCOMPARE(share->type(), NetworkShare::Unknown);
    QVERIFY(share->url().isEmpty());
    // The property follows the same fallback as the getter and still converts to the enumeration
    // type.
    QCOMPARE(share->property("type").value<NetworkShare::ShareType>(), NetworkShare::Unknown);
}

CORVANE_TEST(tst_NetworkShare)
#include "tst_networkshare.moc"
