// SPDX-License-Identifier: MIT
#include "../common/testregistry.h"
#include "mockbus.h"

#include "backends/linux/udisksclient.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusObjectPath>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using Corvane::Backends::Linux::UDisksClient;
using Corvane::Backends::Linux::UDisksResult;
using namespace MockNames;

namespace {

// Collects the answer to one asynchronous request. Counting the calls as well as keeping the
// result lets a test tell no answer (0), one answer (1) and a repeated one (2) apart; the result
// alone would look the same after a second identical answer.
struct Outcome
{
    int calls = 0;
    UDisksResult result;
    UDisksClient::Callback callback()
    {
        // The lambda keeps a plain pointer to this Outcome, so the object must stay alive and at
        // the same address until the answer has come or can no longer come. A later answer
        // overwrites the result, and the counter is what gives it away.
        return [this](const UDisksResult &r) {
            ++calls;
            result = r;
        };
    }
};

// Object paths end in the names that startService() passes to AddBlock and AddDrive, such as
// "sdb1" and "dvd". Change a name there and the path here must follow, or scripted behaviour and
// call counts go to an object that does not exist.
const QString Stick = QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdb1");
const QString Locked = QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdb2");
const QString Disc = QStringLiteral("/org/freedesktop/UDisks2/block_devices/sr0");
const QString DvdDrive = QStringLiteral("/org/freedesktop/UDisks2/drives/dvd");

} // namespace


// Runs the client against a mocked disk service on the system bus. A typical test prepares the
// mock, sends a request, lets run() spin the event loop until the answer is in, then compares both
// the result and what the service itself recorded. The second half matters: a correct result alone
// does not show which D-Bus calls were made, or that a forbidden one was left out.
class TestUDisksClient : public QObject
{
    Q_OBJECT

    MockBus &bus = sharedMockBus();

    // The mocked service: a USB stick with a file system and an encrypted partition, and a
    // DVD drive whose disc is mounted.
    void startService()
    {
        // startMock() reports failure as a text, empty on success. A failed check leaves just this
        // helper, but as init() calls it, Qt Test then skips the test function instead of running
        // it without a service.
        const QString error = bus.startMock(UDisks, udisksTemplate());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // QVERIFY2 returns from the lambda and not from startService(), so the calls after a
        // refused one are still made; the failure is recorded all the same.
        const auto call = [this](const QString &method, const QVariantList &arguments) {
            const QDBusMessage reply = bus.mockCall(UDisks, UDisksRoot, method, arguments);
            QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
        };
        call(QStringLiteral("AddDrive"), { QStringLiteral("usb") });
        call(QStringLiteral("AddDrive"), { QStringLiteral("dvd") });
        const QString usb = QStringLiteral("/org/freedesktop/UDisks2/drives/usb");
        // The last argument holds the mount points. sdb1 starts with none, so a Mount can succeed
        // on it, while sr0 below starts with one, so it can be unmounted at once and refuses a
        // second mount. Several tests depend on these starting states.
        call(QStringLiteral("AddBlock"),
             { QStringLiteral("sdb1"), QStringLiteral("/dev/sdb1"), QStringLiteral("8:17"), usb,
               QStringLiteral("filesystem"), QStringLiteral("vfat"), QStringList() });
        // The second partition shares the usb drive with sdb1, which lets a request for sdb1 that
        // concerns the whole drive be checked for its effect on sdb2.
        call(QStringLiteral("AddBlock"),
             { QStringLiteral("sdb2"), QStringLiteral("/dev/sdb2"), QStringLiteral("8:18"), usb,
               QStringLiteral("crypto"), QStringLiteral("crypto_LUKS"), QStringList() });
        call(QStringLiteral("AddBlock"),
             { QStringLiteral("sr0"), QStringLiteral("/dev/sr0"), QStringLiteral("11:0"),
               DvdDrive, QStringLiteral("filesystem"), QStringLiteral("iso9660"),
               QStringList{ QStringLiteral("/media/mock/disc") } });
    }

    // Makes the mock answer one method of one object in a prepared way. For "error" the argument
    // is the D-Bus error name and the message joined by '|'; "die", "wrong-type" and
    // "unmounted-elsewhere" are used without one. A failure here returns to the test, which goes
    // on with the mock unscripted but is already marked as failed.
    void script(const QString &path, const QString &method, const QString &behaviour,
                const QString &argument = QString())
    {
        const QDBusMessage reply = bus.mockCall(UDisks, UDisksRoot, QStringLiteral("SetBehaviour"),
                                                { path, method, behaviour, argument });
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    }

    // The calls of a method the service received, by the mock's log.
    int callCount(const QString &path, const QString &method)
    {
        // The question goes to the object itself, so it can be answered only while that object is
        // on the bus.
        QDBusMessage message = QDBusMessage::createMethodCall(
                UDisks, path, QStringLiteral("org.freedesktop.DBus.Mock"),
                QStringLiteral("GetMethodCalls"));
        message.setArguments({ method });
        const QDBusMessage reply = QDBusConnection::systemBus().call(message);
        // An error reply gives -1 and not 0, so a check for "never called" cannot pass merely
        // because the object or the service is gone.
        if (reply.type() != QDBusMessage::ReplyMessage)
            return -1;
        // The log arrives as an array that Qt leaves undecoded in a QDBusArgument, so it has to be
        // walked to learn its length.
        const QDBusArgument calls = reply.arguments().value(0).value<QDBusArgument>();
        int count = 0;
        calls.beginArray();
        while (!calls.atEnd()) {
            QVariant entry;
            // The entry's content is not used, but reading it moves the cursor on; without the
            // read, atEnd() would not become true and the loop would not end.
            calls >> entry;
            ++count;
        }
        calls.endArray();
        return count;
    }

    // Waits until the request has exactly one answer, the timeout being in milliseconds. The QTRY
    // macro processes events while it waits, which is what lets the D-Bus replies arrive. A
    // timeout leaves only this helper: the caller goes on with a default result, so its own
    // comparisons may fail too.
    static void run(Outcome &outcome, int timeout = 10000)
    {
        QTRY_COMPARE_WITH_TIMEOUT(outcome.calls, 1, timeout);
        // No second answer for the same request.
        QTest::qWait(20);
        QCOMPARE(outcome.calls, 1);
    }

private Q_SLOTS:
    // Qt Test calls this before every test function and again for every data row, so scripted
    // behaviour, mount states and call logs do not carry over from one row to the next.
    void init() { startService(); }
    // Also runs after a failed test. In serviceMissing() it is the second stop of the same mock,
    // so stopping one that is not running has to be harmless.
    void cleanup() { bus.stopMock(UDisks); }

    void mountAndUnmount()
    {
        UDisksClient client;
        Outcome mounted;
        // Unknown keys, values of the wrong type and option lists with anything but words are
        // not sent.
        client.mount(QStringLiteral("/dev/sdb1"),
                     { { QStringLiteral("options"), QStringLiteral("ro,noexec") },
                       { QStringLiteral("fstype"), 7 },
                       { QStringLiteral("x-exec"), QStringLiteral("rm -rf /") } },
                     this, mounted.callback());
        run(mounted);
        // The mount has to succeed in spite of the odd options: an entry that cannot be sent is
        // dropped and does not make the request fail. What exactly remains is checked in
        // sentOptions().
        QCOMPARE(mounted.result.error, Corvane::NoError);
        QCOMPARE(mounted.result.mountPath, QStringLiteral("/media/mock/sdb1"));
        // List comparison depends on order, so this pins the order as well as the content. All
        // three block devices are listed although the request named just one: the client loads
        // every object of the service, not only the one it needs.
        QCOMPARE(client.knownDevices(),
                 QStringList({ QStringLiteral("/dev/sdb1"), QStringLiteral("/dev/sdb2"),
                               QStringLiteral("/dev/sr0") }));

        Outcome unmounted;
        // Relies on the mount above, since sdb1 is unmounted when the service starts.
        client.unmount(QStringLiteral("/dev/sdb1"), {}, this, unmounted.callback());
        run(unmounted);
        QCOMPARE(unmounted.result.error, Corvane::NoError);
    }

    void sentOptions_data()
    {
        QTest::addColumn<QVariantMap>("given");
        QTest::addColumn<QVariantMap>("sent");
        // The value "ro,uid=1000" shows that commas and an equals sign belong to a valid option
        // list; the entry comes through unchanged, as does the boolean.
        QTest::newRow("known keys of the right type")
                << QVariantMap{ { QStringLiteral("options"), QStringLiteral("ro,uid=1000") },
                                { QStringLiteral("auth.no_user_interaction"), true } }
                << QVariantMap{ { QStringLiteral("options"), QStringLiteral("ro,uid=1000") },
                                { QStringLiteral("auth.no_user_interaction"), true } };
        QTest::newRow("unknown key dropped")
                << QVariantMap{ { QStringLiteral("exec"), QStringLiteral("/bin/sh") } }
                << QVariantMap{};
        // The text "yes" is not converted to true. The entry disappears, which leaves the
        // service's default in force.
        QTest::newRow("wrong type dropped")
                << QVariantMap{ { QStringLiteral("force"), QStringLiteral("yes") } }
                << QVariantMap{};
        // One bad character costs the whole list: "ro;reboot" yields no options entry at all, not
        // a shortened "ro".
        QTest::newRow("option list with shell text dropped")
                << QVariantMap{ { QStringLiteral("options"), QStringLiteral("ro;reboot") } }
                << QVariantMap{};
        // The blank after the comma is enough to drop the list. It is not trimmed to "ro,exec",
        // although both words would be fine by themselves.
        QTest::newRow("option list with blank dropped")
                << QVariantMap{ { QStringLiteral("options"), QStringLiteral("ro, exec") } }
                << QVariantMap{};
    }

    void sentOptions()
    {
        QFETCH(QVariantMap, given);
        QFETCH(QVariantMap, sent);
        // The filter is static and needs neither a client nor the bus. Comparing whole maps
        // catches an extra key as well as a missing one.
        QCOMPARE(UDisksClient::filteredOptions(given), sent);
    }

    // Pairs the D-Bus error name the service answers with and the error type the caller gets. The
    // three NotAuthorized names used here end in the same PermissionDenied, while a dismissed
    // prompt is kept apart from Cancelled, which becomes OperationCanceled.
    void serviceErrors_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("errorName");
        QTest::addColumn<Corvane::ErrorType>("expected");
        const QString e = QStringLiteral("org.freedesktop.UDisks2.Error.");
        QTest::newRow("mount not authorized")
                << "mount" << e + "NotAuthorizedCanObtain" << Corvane::PermissionDenied;
        QTest::newRow("mount authorization dismissed")
                << "mount" << e + "NotAuthorizedDismissed" << Corvane::PermissionDenied;
        QTest::newRow("mount cancelled") << "mount" << e + "Cancelled" << Corvane::OperationCanceled;
        QTest::newRow("mount other failure") << "mount" << e + "Failed" << Corvane::OperationFailed;
        QTest::newRow("unmount busy") << "unmount" << e + "DeviceBusy" << Corvane::DeviceBusy;
        QTest::newRow("unmount not authorized")
                << "unmount" << e + "NotAuthorized" << Corvane::PermissionDenied;
        QTest::newRow("eject busy") << "eject" << e + "DeviceBusy" << Corvane::DeviceBusy;
        // A name from outside the service's own error namespace falls back to OperationFailed, so
        // an unfamiliar error still reaches the caller as a failure.
        QTest::newRow("eject unknown error")
                << "eject" << QStringLiteral("com.example.Strange") << Corvane::OperationFailed;
    }

    void serviceErrors()
    {
        QFETCH(QString, operation);
        QFETCH(QString, errorName);
        QFETCH(Corvane::ErrorType, expected);
        const QString message = QStringLiteral("scripted: ") + errorName;
        UDisksClient client;
        Outcome outcome;
        if (operation == QLatin1String("mount")) {
            // Each branch picks a device whose state lets the request get as far as the scripted
            // method: sdb1 is unmounted, so Mount is sent; sr0 is mounted, so Unmount is.
            script(Stick, QStringLiteral("Mount"), QStringLiteral("error"), errorName + u'|' + message);
            client.mount(QStringLiteral("/dev/sdb1"), {}, this, outcome.callback());
        } else if (operation == QLatin1String("unmount")) {
            script(Disc, QStringLiteral("Unmount"), QStringLiteral("error"), errorName + u'|' + message);
            client.unmount(QStringLiteral("/dev/sr0"), {}, this, outcome.callback());
        } else {
            // The script sits on the drive and not on the disc, because Eject is a method of the
            // drive. The disc's Unmount is left unscripted and succeeds first, so the error comes
            // from the last step.
            script(DvdDrive, QStringLiteral("Eject"), QStringLiteral("error"), errorName + u'|' + message);
            client.eject(QStringLiteral("/dev/sr0"), this, outcome.callback());
        }
        run(outcome);
        QCOMPARE(outcome.result.error, expected);
        // The service's text has to arrive word for word, with nothing put before or after it.
        QCOMPARE(outcome.result.message, message);
    }

    void stateErrorsOfTheService()
    {
        UDisksClient client;
        Outcome twice;
        // Nothing is scripted here: startService() gave sr0 a mount point, and the refusal comes
        // from the mock's own state.
        client.mount(QStringLiteral("/dev/sr0"), {}, this, twice.callback());
        run(twice);
        QCOMPARE(twice.result.error, Corvane::OperationFailed);
        QCOMPARE(twice.result.message, QStringLiteral("Device is already mounted"));
    }

    void encryptedContainerNeedsPassphrase()
    {
        UDisksClient client;
        Outcome outcome;
        client.mount(QStringLiteral("/dev/sdb2"), {}, this, outcome.callback());
        run(outcome);
        QCOMPARE(outcome.result.error, Corvane::OperationFailed);
        QVERIFY2(outcome.result.message.contains(QLatin1String("passphrase")),
                 qPrintable(outcome.result.message));
        // The client has to refuse by itself, before any Mount goes out. As callCount() gives -1
        // for a failed query, the 0 shows that the object was reached and its log was empty.
        QCOMPARE(callCount(Locked, QStringLiteral("Mount")), 0);
    }

    void encryptionTheServiceCannotUnlock()
    {
        // A BitLocker partition that this service offers no Encrypted interface for.
        const QDBusMessage added = bus.mockCall(
                UDisks, UDisksRoot, QStringLiteral("AddBlock"),
                { QStringLiteral("sdb3"), QStringLiteral("/dev/sdb3"), QStringLiteral("8:19"),
                  QStringLiteral("/org/freedesktop/UDisks2/drives/usb"), QStringLiteral("crypto"),
                  QStringLiteral("BitLocker"), QStringList() });
        QVERIFY2(added.type() == QDBusMessage::ReplyMessage, qPrintable(added.errorMessage()));
        UDisksClient client;
        Outcome outcome;
        // sdb3 is marked "crypto" just like sdb2, yet the answer must differ: asking for a
        // passphrase would be pointless where the service has no means to use it. The message
        // names the kind of encryption for that reason.
        client.mount(QStringLiteral("/dev/sdb3"), {}, this, outcome.callback());
        run(outcome);
        QCOMPARE(outcome.result.error, Corvane::OperationFailed);
        QVERIFY2(outcome.result.message.contains(QLatin1String("BitLocker encryption, which the "
                                                               "disk service here cannot unlock")),
                 qPrintable(outcome.result.message));
    }

    void teardownOfAnUnlockedContainerLocksIt()
    {
        // Adds the unlocked side of sdb2 as a block device of its own, already mounted. An error
        // reply holds no object path, so the conversion gives an empty one and the next check
        // catches the failure.
        const QString clear = bus.mockCall(UDisks, UDisksRoot, QStringLiteral("AddCleartext"),
                                           { QStringLiteral("dm_0"), QStringLiteral("/dev/dm-0"),
                                             QStringLiteral("254:0"), Locked,
                                             QStringList{ QStringLiteral("/media/mock/private") } })
                                      .arguments().value(0).value<QDBusObjectPath>().path();
        QVERIFY2(!clear.isEmpty(), "AddCleartext failed");
        UDisksClient client;
        Outcome mount;
        // Mounting the container again has to fail with a message of its own, not with the request
        // for a passphrase, and must leave the mounted clear side as it is for the teardown below.
        client.mount(QStringLiteral("/dev/sdb2"), {}, this, mount.callback());
        run(mount);
        QCOMPARE(mount.result.error, Corvane::OperationFailed);
        QVERIFY2(mount.result.message.contains(QLatin1String("unlocked already")),
                 qPrintable(mount.result.message));

        Outcome teardown;
        // The request names the container, but the work starts at its clear side: Unmount on dm-0,
        // then Lock on sdb2.
        client.unmount(QStringLiteral("/dev/sdb2"), {}, this, teardown.callback());
        run(teardown);
        // The mock refuses to lock a container whose clear side is mounted: the unmount came
        // first.
        QCOMPARE(teardown.result.error, Corvane::NoError);
        QCOMPARE(callCount(Locked, QStringLiteral("Lock")), 1);
        // The removal of the clear side is announced by a signal that may be handled after the
        // answer to the request, hence the wait in place of a plain check.
        QTRY_VERIFY(!client.knownDevices().contains(QStringLiteral("/dev/dm-0")));

        Outcome again;
        // With the clear side gone there is nothing left to unmount or lock. The second request
        // fails and says so, and does not report success for having done nothing.
        client.unmount(QStringLiteral("/dev/sdb2"), {}, this, again.callback());
        run(again);
        QCOMPARE(again.result.error, Corvane::OperationFailed);
        QVERIFY(again.result.message.contains(QLatin1String("locked already")));
    }

    void unknownDevice()
    {
        UDisksClient client;
        Outcome outcome;
        client.mount(QStringLiteral("/dev/sdz9"), {}, this, outcome.callback());
        run(outcome);
        QCOMPARE(outcome.result.error, Corvane::OperationFailed);
        // The message has to repeat the device that was asked for, so that the caller can tell
        // which request went wrong.
        QVERIFY(outcome.result.message.contains(QLatin1String("/dev/sdz9")));
    }

    void serviceMissing()
    {
        // The service is stopped before the client exists, so the client never sees it on the bus.
        bus.stopMock(UDisks);
        UDisksClient client;
        Outcome mount, eject;
        // Both requests are under way before either is answered, so both have to get an answer of
        // their own. The eject may well be answered while run(mount) is still waiting; its counter
        // then already stands at 1 when its turn comes.
        client.mount(QStringLiteral("/dev/sdb1"), {}, this, mount.callback());
        client.eject(QStringLiteral("/dev/sr0"), this, eject.callback());
        run(mount);
        run(eject);
        QCOMPARE(mount.result.error, Corvane::DriverMissing);
        QCOMPARE(eject.result.error, Corvane::DriverMissing);
        QVERIFY2(mount.result.message.contains(QLatin1String("udisks2")),
                 qPrintable(mount.result.message));
    }

    void serviceDiesMidRequest()
    {
        UDisksClient client;
        // Loaded first, so that the service dies inside the Mount call itself.
        Outcome first;
        client.unmount(QStringLiteral("/dev/sr0"), {}, this, first.callback());
        run(first);
        // Scripted after the loading request, so the service ends while the client is waiting for
        // the reply to Mount, and not while it is still reading the objects.
        script(Stick, QStringLiteral("Mount"), QStringLiteral("die"));
        Outcome outcome;
        client.mount(QStringLiteral("/dev/sdb1"), {}, this, outcome.callback());
        run(outcome);
        QCOMPARE(outcome.result.error, Corvane::OperationFailed);
        QVERIFY2(outcome.result.message.contains(QLatin1String("quit")),
                 qPrintable(outcome.result.message));
        // The objects of the old service are forgotten with it.
        QVERIFY(bus.waitForNoOwner(UDisks));
        // Losing the owner of the bus name has to empty the client's list. The notice reaches the
        // client through the event loop, so the check is repeated until it has been handled.
        QTRY_VERIFY(client.knownDevices().isEmpty());
    }

    void noReply()
    {
        UDisksClient client;
        // In milliseconds, and set before the first request. It has to be long enough for the
        // loading request, which the running service still answers normally.
        client.setTimeout(400);
        Outcome first;
        client.unmount(QStringLiteral("/dev/sr0"), {}, this, first.callback());
        run(first);
        // A suspended service keeps its bus name but does not reply. That is what sets this case
        // apart from serviceDiesMidRequest(), where the name is lost and the client can give up at
        // once.
        bus.suspendMock(UDisks, true);
        Outcome outcome;
        client.mount(QStringLiteral("/dev/sdb1"), {}, this, outcome.callback());
        // The limit of 3000 ms lies well above the client's 400 ms but far below the usual D-Bus
        // timeout of 25 seconds, so a client that ignored setTimeout() would fail here.
        run(outcome, 3000);
        // Resumed ahead of the comparisons, because a failing one returns from the function and
        // would leave cleanup() with a suspended service.
        bus.suspendMock(UDisks, false);
        QCOMPARE(outcome.result.error, Corvane::OperationFailed);
        QVERIFY2(outcome.result.message.contains(QLatin1String("did not answer")),
                 qPrintable(outcome.result.message));
    }

    void wrongReplyType()
    {
        script(Stick, QStringLiteral("Mount"), QStringLiteral("wrong-type"));
        UDisksClient client;
        Outcome outcome;
        client.mount(QStringLiteral("/dev/sdb1"), {}, this, outcome.callback());
        run(outcome);
        QCOMPARE(outcome.result.error, Corvane::OperationFailed);
        // "i" is the D-Bus signature of a 32-bit integer, where Mount should return a string. The
        // message quotes the type received, and the reply must not pass as a mount with an empty
        // path.
        QVERIFY2(outcome.result.message.contains(QLatin1String("\"i\"")),
                 qPrintable(outcome.result.message));
    }

    void ejectUnmountsFirst()
    {
        UDisksClient client;
        Outcome outcome;
        client.eject(QStringLiteral("/dev/sr0"), this, outcome.callback());
        run(outcome);
        QCOMPARE(outcome.result.error, Corvane::NoError);
        // The disc is mounted from the start and the test does not unmount it, so the one Unmount
        // in the log was sent by the client as part of the eject.
        QCOMPARE(callCount(Disc, QStringLiteral("Unmount")), 1);
        const QDBusMessage ejected =
                bus.mockCall(UDisks, UDisksRoot, QStringLiteral("EjectCount"), { DvdDrive });
        QCOMPARE(ejected.arguments().value(0).toUInt(), 1u);
    }

    void ejectLocksUnlockedContainers()
    {
        bus.mockCall(UDisks, UDisksRoot, QStringLiteral("AddCleartext"),
                     { QStringLiteral("dm_0"), QStringLiteral("/dev/dm-0"), QStringLiteral("254:0"),
                       Locked, QStringList{ QStringLiteral("/media/mock/private") } });
        UDisksClient client;
        Outcome outcome;
        // The eject is asked for by way of sdb1, which is not mounted itself. The client has to
        // look at the whole drive, find the open container on sdb2, and work through Unmount on
        // dm-0, Lock on sdb2 and Eject on the drive.
        client.eject(QStringLiteral("/dev/sdb1"), this, outcome.callback());
        run(outcome);
        // The mock ejects only a drive with nothing mounted and no container unlocked.
        QVERIFY2(outcome.result.error == Corvane::NoError, qPrintable(outcome.result.message));
        QCOMPARE(callCount(Locked, QStringLiteral("Lock")), 1);
        const QDBusMessage ejected = bus.mockCall(UDisks, UDisksRoot, QStringLiteral("EjectCount"),
                                                  { QStringLiteral("/org/freedesktop/UDisks2/drives/usb") });
        QCOMPARE(ejected.arguments().value(0).toUInt(), 1u);
    }

    void releaseFollowsTheService_data()
    {
        QTest::addColumn<bool>("beforeTheRequest");
        QTest::addColumn<int>("unmounts");

        // The client knew the disc as mounted; the service no longer has it so.
        QTest::newRow("unmounted before the request: read afresh, not asked") << true << 0;
        QTest::newRow("unmounted just before its step: NotMounted counts as done") << false << 1;
    }

    void releaseFollowsTheService()
    {
        QFETCH(bool, beforeTheRequest);
        QFETCH(int, unmounts);
        UDisksClient client;
        Outcome loading;
        // A request for a device that does not exist makes the client load the objects without
        // changing anything in the service. Its failure is expected, and the result is not looked
        // at.
        client.mount(QStringLiteral("/dev/none"), {}, this, loading.callback());
        run(loading);
        QVERIFY(client.knownDevices().contains(QStringLiteral("/dev/sr0")));
        // Both rows start from a client that has loaded the disc as mounted. In the first the
        // mount point is gone before the eject, so no Unmount is sent. In the second the disc
        // still looks mounted, one Unmount is sent, and its NotMounted error must not stop the
        // eject.
        if (beforeTheRequest)
            bus.mockCall(UDisks, UDisksRoot, QStringLiteral("ForgetMountPoints"),
                         { QVariant::fromValue(QDBusObjectPath(Disc)) });
        else
            script(Disc, QStringLiteral("Unmount"), QStringLiteral("unmounted-elsewhere"));
        Outcome outcome;
        client.eject(QStringLiteral("/dev/sr0"), this, outcome.callback());
        run(outcome);
        QVERIFY2(outcome.result.error == Corvane::NoError, qPrintable(outcome.result.message));
        QCOMPARE(callCount(Disc, QStringLiteral("Unmount")), unmounts);
        const QDBusMessage ejected =
                bus.mockCall(UDisks, UDisksRoot, QStringLiteral("EjectCount"), { DvdDrive });
        QCOMPARE(ejected.arguments().value(0).toUInt(), 1u);
    }

    // Counterpart to releaseFollowsTheService(): a real failure of the unmount ends the chain. The
    // caller gets the error of that step, and the drive receives no Eject while the disc is in
    // use.
    void ejectStopsWhenUnmountFails()
    {
        script(Disc, QStringLiteral("Unmount"), QStringLiteral("error"),
               QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy|target is busy"));
        UDisksClient client;
        Outcome outcome;
        client.eject(QStringLiteral("/dev/sr0"), this, outcome.callback());
        run(outcome);
        QCOMPARE(outcome.result.error, Corvane::DeviceBusy);
        QCOMPARE(outcome.result.message, QStringLiteral("target is busy"));
        QCOMPARE(callCount(DvdDrive, QStringLiteral("Eject")), 0);
    }

    void powerOffOrEject_data()
    {
        QTest::addColumn<bool>("canPowerOff");
        QTest::addColumn<bool>("ejectable");
        QTest::addColumn<QString>("powerOffError");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("released"); // Lock calls, each after the clear side's Unmount
        QTest::addColumn<uint>("poweredOff");
        QTest::addColumn<uint>("ejected");

        QTest::newRow("powers off after unmounting and locking")
                << true << true << QString() << int(Corvane::NoError) << 1 << 1u << 0u;
        QTest::newRow("ejects a drive that cannot power off")
                << false << true << QString() << int(Corvane::NoError) << 1 << 0u << 1u;
        // The client has to find out that the drive can do neither before it releases anything;
        // otherwise the user would lose the mounts and still have the drive attached. Hence 0 Lock
        // calls.
        QTest::newRow("refuses a drive that can do neither, nothing unmounted")
                << false << false << QString() << int(Corvane::OperationFailed) << 0 << 0u << 0u;
        // The drive is ejectable too, yet the refusal is final: 0 ejects shows that the client
        // does not fall back to ejecting. The release was done by then, so Lock counts 1.
        QTest::newRow("the service refuses the power-off")
                << true << true << QStringLiteral("org.freedesktop.UDisks2.Error.NotAuthorized")
                << int(Corvane::PermissionDenied) << 1 << 0u << 0u;
    }

    void powerOffOrEject()
    {
        QFETCH(bool, canPowerOff);
        QFETCH(bool, ejectable);
        QFETCH(QString, powerOffError);
        QFETCH(int, error);
        QFETCH(int, released);
        QFETCH(uint, poweredOff);
        QFETCH(uint, ejected);

        const QString usb = QStringLiteral("/org/freedesktop/UDisks2/drives/usb");
        // Gives the drive something to release, a mounted clear side on sdb2, although the request
        // below names sdb1.
        bus.mockCall(UDisks, UDisksRoot, QStringLiteral("AddCleartext"),
                     { QStringLiteral("dm_0"), QStringLiteral("/dev/dm-0"), QStringLiteral("254:0"),
                       Locked, QStringList{ QStringLiteral("/media/mock/private") } });
        bus.mockCall(UDisks, UDisksRoot, QStringLiteral("SetDriveCapabilities"),
                     { QVariant::fromValue(QDBusObjectPath(usb)), canPowerOff, ejectable });
        if (!powerOffError.isEmpty())
            script(usb, QStringLiteral("PowerOff"), QStringLiteral("error"),
                   powerOffError + QStringLiteral("|not allowed"));

        UDisksClient client;
        // Starts as true so that the check after the call proves the client set it to false.
        // Before the objects are loaded, the returned false means "not known yet" and not
        // "cannot".
        bool known = true;
        QVERIFY(!client.canPowerOff(QStringLiteral("/dev/sdb1"), &known));
        QVERIFY(!known);
        Outcome outcome;
        client.powerOff(QStringLiteral("/dev/sdb1"), this, outcome.callback());
        run(outcome);
        QVERIFY2(int(outcome.result.error) == error, qPrintable(outcome.result.message));
        // Asked of the service's root object, which is still there when the drive has left after a
        // power-off.
        QCOMPARE(bus.mockCall(UDisks, UDisksRoot, QStringLiteral("PowerOffCount"), { usb })
                         .arguments().value(0).toUInt(),
                 poweredOff);
        if (poweredOff == 0) {
            // The mock locks a container only once its clear side is unmounted, and then
            // takes the clear side away; it powers off (and ejects) only a drive that holds
            // nothing mounted or unlocked, so a drive switched off was released first.
            QCOMPARE(callCount(Locked, QStringLiteral("Lock")), released);
            // Asked only when nothing was released, because locking takes the dm_0 object away and
            // callCount() would then give -1. A Lock count of 0 alone would not show that the
            // clear side stayed mounted.
            if (released == 0)
                QCOMPARE(callCount(QStringLiteral("/org/freedesktop/UDisks2/block_devices/dm_0"),
                                   QStringLiteral("Unmount")),
                         0);
            QCOMPARE(bus.mockCall(UDisks, UDisksRoot, QStringLiteral("EjectCount"), { usb })
                             .arguments().value(0).toUInt(),
                     ejected);
            // The drive is still there, and the client knows what it can do.
            QCOMPARE(client.canPowerOff(QStringLiteral("/dev/sdb1"), &known), canPowerOff);
            QVERIFY(known);
        } else {
            // Switched off, the drive leaves the service, and its answer with it.
            QTRY_VERIFY(!client.knownDevices().contains(QStringLiteral("/dev/sdb1")));
            QVERIFY(!client.canPowerOff(QStringLiteral("/dev/sdb1"), &known));
            QVERIFY(!known);
        }
    }

    void objectsFollowTheService()
    {
        UDisksClient client;
        // The spy has to be in place before the first request, since that request is what loads
        // the objects.
        QSignalSpy changed(&client, &UDisksClient::objectsChanged);
        Outcome first;
        client.unmount(QStringLiteral("/dev/sr0"), {}, this, first.callback());
        run(first);
        // Loading is announced once for the whole set, not once for each object, and the unmount
        // adds no further signal.
        QCOMPARE(changed.count(), 1);

        // The path "/" in place of a drive stands for "no drive"; the eject at the end makes use
        // of it.
        bus.mockCall(UDisks, UDisksRoot, QStringLiteral("AddBlock"),
                     { QStringLiteral("sdc1"), QStringLiteral("/dev/sdc1"), QStringLiteral("8:33"),
                       QStringLiteral("/"), QStringLiteral("filesystem"), QStringLiteral("ext4"),
                       QStringList() });
        QTRY_VERIFY(client.knownDevices().contains(QStringLiteral("/dev/sdc1")));
        bus.mockCall(UDisks, UDisksRoot, QStringLiteral("RemoveBlock"), { Stick });
        QTRY_VERIFY(!client.knownDevices().contains(QStringLiteral("/dev/sdb1")));

        Outcome gone;
        // sdb1 was known to this client a moment ago. The failure shows that the request is judged
        // by the current objects and not by the ones first loaded.
        client.mount(QStringLiteral("/dev/sdb1"), {}, this, gone.callback());
        run(gone);
        QCOMPARE(gone.result.error, Corvane::OperationFailed);
        // An eject of a block device without a drive says so.
        Outcome driveless;
        client.eject(QStringLiteral("/dev/sdc1"), this, driveless.callback());
        run(driveless);
        QCOMPARE(driveless.result.error, Corvane::OperationFailed);
        QVERIFY(driveless.result.message.contains(QLatin1String("no drive")));
    }

    void otherPeersAreNotHeard()
    {
        UDisksClient client;
        Outcome first;
        // The client has to know the stick before the foreign signal comes, or there would be
        // nothing for it to drop wrongly.
        client.unmount(QStringLiteral("/dev/sr0"), {}, this, first.callback());
        run(first);
        // A peer that is not the service announces a block device and drops the stick.
        bus.emitForeignSignal(UDisksRoot, QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                              QStringLiteral("InterfacesRemoved"),
                              { QVariant::fromValue(QDBusObjectPath(Stick)),
                                QStringList{ QStringLiteral("org.freedesktop.UDisks2.Block"),
                                             QStringLiteral("org.freedesktop.UDisks2.Filesystem") } });
        // The service's own announcement comes after it and is heard.
        bus.mockCall(UDisks, UDisksRoot, QStringLiteral("AddBlock"),
                     { QStringLiteral("sdc1"), QStringLiteral("/dev/sdc1"), QStringLiteral("8:33"),
                       QStringLiteral("/"), QStringLiteral("filesystem"), QStringLiteral("ext4"),
                       QStringList() });
        // Waiting for sdc1 gives the earlier foreign signal time to arrive. Without it the next
        // check could pass simply because that signal had not been handled yet.
        QTRY_VERIFY(client.knownDevices().contains(QStringLiteral("/dev/sdc1")));
        QVERIFY(client.knownDevices().contains(QStringLiteral("/dev/sdb1")));
    }

    void answerDroppedWithItsContext()
    {
        UDisksClient client;
        Outcome outcome;
        auto *context = new QObject;
        client.mount(QStringLiteral("/dev/sdb1"), {}, context, outcome.callback());
        // Deleted before the event loop runs again, so the answer finds its context gone. The
        // client and the Outcome stay alive, which keeps the counter readable.
        delete context;
        // The request itself is not taken back: the service still receives the Mount, and only the
        // answer is dropped. Waiting for the call also makes sure that there is an answer to drop.
        QTRY_COMPARE(callCount(Stick, QStringLiteral("Mount")), 1);
        // Leaves time for the reply to come in. Checked right away, the counter would be 0 even if
        // the callback were about to be called.
        QTest::qWait(50);
        QCOMPARE(outcome.calls, 0);
    }
};

CORVANE_TEST(TestUDisksClient)

#include "tst_udisksclient.moc"
