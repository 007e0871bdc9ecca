// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKECONTROLBUDGET_H
#define CORVANE_BACKENDS_FAKE_FAKECONTROLBUDGET_H

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QSet>
#include <QtCore/QString>

namespace Corvane {
namespace Backends {
namespace Fake {

class FakeManager;

// What the clients of the control socket have made the machine hold, and the limits on it:
// the texts they stored (property keys and values, lock reasons, error data of results) and
// the devices they added. A control that would pass a limit is refused before it runs; what
// a client takes away (a property removed, a device deleted) makes room again.
class FakeControlBudget
{
public:
    struct Limits
    {
        // The longest value, lock reason or error data a control may store, in characters.
        qsizetype maxValueLength = 32 * 1024;
        // The most memory the stored texts may take together: two bytes a character and
        // storedEntryCost for each stored text.
        qint64 maxStoredBytes = 64 * 1024 * 1024;
        // The most devices added through the socket that the machine holds at once.
        int maxAddedDevices = 10000;
    };
    // What one stored text costs besides its characters: its key, its place in the device and
    // in this account.
    static constexpr qint64 storedEntryCost = 128;

    explicit FakeControlBudget(const Limits &limits);

    // Why the control name with its arguments would take the machine past a limit; empty
    // when it may run.
    QString refusal(const QString &name, const QJsonObject &args) const;
    // Counts what a control the machine carried out (reply {"ok": true, ...}) makes it hold.
    void record(const QString &name, const QJsonObject &args, const QJsonObject &reply,
                const FakeManager *machine);

    qint64 storedBytes() const { return m_stored; }
    qsizetype addedDevices() const { return m_added.size(); }

private:
    struct Texts
    {
        qsizetype devices = 0;
        qint64 bytes = 0;
        qsizetype longest = 0;
    };
    // The texts a control stores: the slot they take in their device and their size.
    static QString slotOf(const QString &name, const QJsonObject &args);
    static Texts textsOf(const QString &name, const QJsonObject &args);
    static Texts textsOfFragment(const QString &fragment);

    qint64 slotBytes(const QString &udi, const QString &slot) const;
    void setSlot(const QString &udi, const QString &slot, qint64 bytes);
    void forgetDevice(const QString &udi);

    Limits m_limits;
    QHash<QString, QHash<QString, qint64>> m_slots; // by udi, then slot
    QSet<QString> m_added;
    qint64 m_stored = 0;
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
