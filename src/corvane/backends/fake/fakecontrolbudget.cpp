// SPDX-License-Identifier: MIT
#include "fakecontrolbudget.h"

#include "fakedevice.h"
#include "fakemanager.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QXmlStreamReader>

namespace Corvane {
namespace Backends {
namespace Fake {

namespace {

// Two bytes for each UTF-16 unit of key and value, plus a fixed cost per entry: a key of 5 and a
// value of 10 take 30 bytes plus storedEntryCost. The lengths are widened first, so the sum is
// made in 64 bits.
qint64 storedTextBytes(qsizetype keyLength, qsizetype valueLength)
{
    return 2 * (qint64(keyLength) + qint64(valueLength)) + FakeControlBudget::storedEntryCost;
}

// The length of a JSON value as the machine stores it: a string as it is, anything else as
// its JSON text, which is about what its variant takes.
qsizetype storedLength(const QJsonValue &value)
{
    // A key missing from the arguments arrives here as an undefined value and counts as length 0.
    if (value.isUndefined() || value.isNull())
        return 0;
    if (value.isString())
        return value.toString().size();
    // The compact text is measured in UTF-8 bytes: ["a",1] counts 7.
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact).size();
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).size();
    // Numbers and booleans count as their printed form, so true is 4 long.
    return value.toVariant().toString().size();
}

// One decimal is kept: 1572864 bytes print as "1.5".
QString mebibytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024 * 1024), 'f', 1);
}

} // namespace

FakeControlBudget::FakeControlBudget(const Limits &limits)
    : m_limits(limits)
{
}

// A call that stores something and the call that undoes it map to the same slot, which is how
// record() lets the undo release what was counted. An empty answer means that the call is not
// budgeted. The "property:" and "result:" prefixes keep a key named "lock" apart from the lock's
// own slot.
QString FakeControlBudget::slotOf(const QString &name, const QJsonObject &args)
{
    if (name == QLatin1String("setProperty") || name == QLatin1String("removeProperty"))
        return QStringLiteral("property:") + args.value(QStringLiteral("key")).toString();
    if (name == QLatin1String("lock") || name == QLatin1String("unlock"))
        return QStringLiteral("lock");
    if (name == QLatin1String("setOperationResult")
        || name == QLatin1String("clearOperationResult"))
        return QStringLiteral("result:") + args.value(QStringLiteral("operation")).toString();
    if (name == QLatin1String("addDevice") || name == QLatin1String("addDevices"))
        return QStringLiteral("device");
    return QString();
}

// Names without a branch here, such as "unlock", give zero bytes, and record() relies on that to
// empty their slot.
FakeControlBudget::Texts FakeControlBudget::textsOf(const QString &name, const QJsonObject &args)
{
    Texts texts;
    const auto store = [&texts](qsizetype keyLength, qsizetype valueLength) {
        texts.bytes += storedTextBytes(keyLength, valueLength);
        // Only values compete for the longest text; a key's length counts towards the bytes alone.
        texts.longest = qMax(texts.longest, valueLength);
    };
    if (name == QLatin1String("setProperty")) {
        store(args.value(QStringLiteral("key")).toString().size(),
              args.value(QStringLiteral("value")).toString().size());
    } else if (name == QLatin1String("lock")) {
        store(0, args.value(QStringLiteral("reason")).toString().size());
    } else if (name == QLatin1String("setOperationResult")) {
        store(0, storedLength(args.value(QStringLiteral("errorData"))));
    } else if (name == QLatin1String("addDevice")) {
        texts.devices = 1;
        const QJsonObject properties = args.value(QStringLiteral("properties")).toObject();
        for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
            store(it.key().size(), storedLength(it.value()));
    } else if (name == QLatin1String("addDevices")) {
        texts = textsOfFragment(args.value(QStringLiteral("fragment")).toString());
    }
    return texts;
}

// Every <device> element counts, and every <property> text: at least what the machine will
// make of the fragment. A fragment that is not well-formed adds nothing; the machine says why.
FakeControlBudget::Texts FakeControlBudget::textsOfFragment(const QString &fragment)
{
    Texts texts;
    // An XML document has a single root element, so the wrapper lets a fragment hold several
    // devices side by side. On a parse error the loop ends and the counts reached so far are
    // returned.
    QXmlStreamReader reader(QStringLiteral("<machine>") + fragment
                            + QStringLiteral("\n</machine>"));
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("device")) {
            ++texts.devices;
        } else if (reader.name() == QLatin1String("property")) {
            // The key has to be read first: readElementText() moves the reader on to the end tag,
            // where the attributes are no longer available.
            const qsizetype keyLength = reader.attributes().value(QLatin1String("key")).size();
            const qsizetype valueLength =
                    reader.readElementText(QXmlStreamReader::IncludeChildElements).size();
            texts.bytes += storedTextBytes(keyLength, valueLength);
            texts.longest = qMax(texts.longest, valueLength);
        }
    }
    return texts;
}

// An unknown device and an unknown slot both answer 0.
qint64 FakeControlBudget::slotBytes(const QString &udi, const QString &slot) const
{
    const auto device = m_slots.constFind(udi);
    return device == m_slots.cend() ? 0 : device->value(slot);
}

// Keeps m_stored equal to the sum of all slots: the old entry is subtracted before the new one is
// added, so going from 100 to 40 bytes lowers the total by 60. Zero bytes remove the slot.
void FakeControlBudget::setSlot(const QString &udi, const QString &slot, qint64 bytes)
{
    auto device = m_slots.find(udi);
    if (device == m_slots.end()) {
        // Clearing a slot of a device that has none must not leave an empty entry behind.
        if (bytes == 0)
            return;
        device = m_slots.insert(udi, {});
    }
    auto entry = device->find(slot);
    if (entry != device->end()) {
        m_stored -= *entry;
        device->erase(entry);
    }
    if (bytes > 0) {
        device->insert(slot, bytes);
        m_stored += bytes;
    } else if (device->isEmpty()) {
        // The last slot is gone, so the device's entry goes too.
        m_slots.erase(device);
    }
}

// take() removes the device's slots and hands them over for subtraction. For an unknown UDI it
// returns an empty hash, and nothing changes.
void FakeControlBudget::forgetDevice(const QString &udi)
{
    m_added.remove(udi);
    const QHash<QString, qint64> stored = m_slots.take(udi);
    for (const qint64 bytes : stored)
        m_stored -= bytes;
}

// Answers the reason to refuse the call, or an empty string when it may go ahead. Nothing is
// counted here; record() does that from the machine's reply.
QString FakeControlBudget::refusal(const QString &name, const QJsonObject &args) const
{
    // These calls only release room, so they pass even when the budget is full.
    if (name == QLatin1String("removeProperty") || name == QLatin1String("unlock")
        || name == QLatin1String("clearOperationResult"))
        return QString();
    const QString slot = slotOf(name, args);
    if (slot.isEmpty())
        return QString();
    const Texts texts = textsOf(name, args);
    if (texts.longest > m_limits.maxValueLength)
        return QStringLiteral("a text of %1 characters; the control socket stores values, lock "
                              "reasons and error data of at most %2 characters")
                .arg(texts.longest)
                .arg(m_limits.maxValueLength);
    // With a limit of 10 and 8 devices held, a call that adds 3 is refused, while one that adds 2
    // passes.
    if (texts.devices > 0 && m_added.size() + texts.devices > m_limits.maxAddedDevices)
        return QStringLiteral("the machine holds %1 devices added through the control socket, "
                              "and it takes at most %2 (this call adds %3); delete some, or "
                              "describe a large machine in its machine file")
                .arg(m_added.size())
                .arg(m_limits.maxAddedDevices)
                .arg(texts.devices);
    // A setter overwrites its own slot, so the bytes held there are credited against the new ones.
    // A call that adds devices gets no such credit.
    const qint64 replaced = texts.devices > 0
            ? 0
            : slotBytes(args.value(QStringLiteral("udi")).toString(), slot);
    // With a limit of 1000, 990 stored and 100 of them in this slot, 120 new bytes make 1010 and
    // are refused. The first condition lets a value that does not grow its slot through, whatever
    // the total.
    if (texts.bytes > replaced && m_stored - replaced + texts.bytes > m_limits.maxStoredBytes)
        return QStringLiteral("the texts stored through the control socket take %1 MiB, and "
                              "they may take at most %2 MiB; remove properties or delete "
                              "devices added through it to make room")
                .arg(mebibytes(m_stored), mebibytes(m_limits.maxStoredBytes));
    return QString();
}

// Takes the call's outcome into the accounts. A reply without a true "ok" changes nothing, so a
// failed call costs no room.
void FakeControlBudget::record(const QString &name, const QJsonObject &args,
                               const QJsonObject &reply, const FakeManager *machine)
{
    if (!reply.value(QStringLiteral("ok")).toBool())
        return;
    const QString udi = args.value(QStringLiteral("udi")).toString();
    if (name == QLatin1String("removeDevice")) {
        forgetDevice(udi);
        return;
    }
    const QString slot = slotOf(name, args);
    if (slot.isEmpty())
        return;
    if (name == QLatin1String("addDevices")) {
        // The devices as the machine made them, each counted on its own, so that deleting
        // one gives back its share.
        const QJsonArray added = reply.value(QStringLiteral("udis")).toArray();
        for (const QJsonValue &value : added) {
            const QString addedUdi = value.toString();
            m_added.insert(addedUdi);
            // Without a machine, or when it does not know the UDI, the device still counts as
            // added but with 0 bytes.
            const FakeDevice *device = machine ? machine->lookupDevice(addedUdi) : nullptr;
            qint64 bytes = 0;
            if (device) {
                const QMap<QString, QVariant> properties = device->allProperties();
                for (auto it = properties.cbegin(); it != properties.cend(); ++it)
                    bytes += storedTextBytes(it.key().size(), it.value().toString().size());
            }
            // All properties of a new device share its one "device" slot, which forgetDevice()
            // later gives back whole.
            setSlot(addedUdi, slot, bytes);
        }
        return;
    }
    if (name == QLatin1String("addDevice"))
        m_added.insert(udi);
    // Storing again under the same slot replaces the earlier count, and an undo call arrives with
    // 0 bytes and so clears it.
    setSlot(udi, slot, textsOf(name, args).bytes);
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
