// SPDX-License-Identifier: MIT
#include "linuxdevicestore.h"

#include <QtCore/QList>
#include <QtCore/QSet>

#include <algorithm>

namespace Corvane {
namespace Backends {
namespace Linux {

namespace {

// A parent chain longer than this is a loop (a clear side named as its own container); no
// machine nests devices this deep.
constexpr int maxDepth = 64;

// Comparison for std::lower_bound, which passes the list's element first and the sought UDI
// second. link() and unlink() must search with the same order, or a state would not be found where
// it was put.
bool udiBefore(const LinuxDeviceStore::StatePointer &state, const QString &udi)
{
    return state->udi() < udi;
}

} // namespace

LinuxDeviceStore::LinuxDeviceStore(const QString &rootUdi)
    : m_rootUdi(rootUdi)
{
}

// The state should have its parent and container by now, from resolveParent() or its reader,
// because link() files it under what its record names.
void LinuxDeviceStore::insert(const StatePointer &state)
{
    auto stored = m_devices.find(state->udi());
    if (stored != m_devices.end()) {
        // Linking the same state again would list it twice below its parent and count its
        // container twice.
        if (stored.value() == state)
            return;
        // The old state leaves the index while the map still holds it; the assignment below may
        // drop the last reference to it.
        unlink(stored.value().data());
        stored.value() = state;
    } else {
        m_devices.insert(state->udi(), state);
    }
    link(state);
}

LinuxDeviceStore::StatePointer LinuxDeviceStore::take(const QString &udi)
{
    // The local pointer keeps the state alive through unlink() and hands it to the caller; it is
    // null for an unknown UDI.
    const StatePointer state = m_devices.take(udi);
    if (state)
        unlink(state.data());
    return state;
}

void LinuxDeviceStore::link(const StatePointer &state)
{
    const LinuxDeviceRecord &record = state->record();
    if (!record.parentUdi.isEmpty()) {
        // The parent itself need not be stored: its list is made on first use and waits under its
        // UDI.
        QList<StatePointer> &siblings = m_children[record.parentUdi];
        siblings.insert(std::lower_bound(siblings.begin(), siblings.end(), record.udi, udiBefore),
                        state);
    }
    if (!record.access.containerUdi.isEmpty())
        ++m_openedFrom[record.access.containerUdi];
}

// Undoes link() and so needs the parent and container UDIs that link() saw. The caller must hold a
// reference of its own, since erasing the one in the list must not delete the state whose record
// is still read below.
void LinuxDeviceStore::unlink(const LinuxDeviceState *state)
{
    const LinuxDeviceRecord &record = state->record();
    if (!record.parentUdi.isEmpty()) {
        const auto list = m_children.find(record.parentUdi);
        if (list != m_children.end()) {
            QList<StatePointer> &siblings = list.value();
            const auto at = std::lower_bound(siblings.begin(), siblings.end(), record.udi,
                                             udiBefore);
            // The pointer is compared too, so that another state with the same UDI stays in the
            // list.
            if (at != siblings.end() && at->data() == state)
                siblings.erase(at);
            if (siblings.isEmpty())
                m_children.erase(list);
        }
    }
    if (!record.access.containerUdi.isEmpty()) {
        const auto count = m_openedFrom.find(record.access.containerUdi);
        // With two clear sides open the count goes from 2 to 1 and the container stays open; the
        // next one brings it to 0, and the entry must go because isOpened() only asks whether
        // there is one.
        if (count != m_openedFrom.end() && --count.value() <= 0)
            m_openedFrom.erase(count);
    }
}

LinuxDeviceStore::StatePointer LinuxDeviceStore::containerOf(const LinuxDeviceRecord &record) const
{
    // DM_UUID is CRYPT-<kind>-<uuid without dashes>-<name> (LUKS1, LUKS2, BITLK, ...); a
    // TrueCrypt clear side names no UUID, so the device it is built on tells.
    const QString dmUuid = record.value("DM_UUID");
    if (!dmUuid.startsWith(QLatin1String("CRYPT-")))
        return {};
    const QStringList parts = dmUuid.split(QLatin1Char('-'));
    // CRYPT-LUKS2-0123abcd-my-home gives 0123abcd: dashes in the name only add parts after the
    // third. With fewer than four parts there is no UUID, and the slaves decide.
    const QString uuid = parts.size() >= 4 ? parts.at(2).toLower() : QString();
    if (!uuid.isEmpty()) {
        for (const StatePointer &other : m_devices) {
            if (other->record().isEncryptedContainer()
                && other->value("ID_FS_UUID").remove(QLatin1Char('-')).toLower() == uuid)
                return other;
        }
    }
    const QList<StatePointer> slaves = slavesOf(record);
    if (slaves.size() == 1 && slaves.constFirst()->record().isEncryptedContainer())
        return slaves.constFirst();
    return {};
}

QList<LinuxDeviceStore::StatePointer> LinuxDeviceStore::slavesOf(const LinuxDeviceRecord &record) const
{
    QList<StatePointer> slaves;
    // The attribute holds kernel names separated by spaces. Names without a stored device drop
    // out, so the size of the result counts stored slaves, not named ones.
    const QStringList names = record.value("slaves").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (names.isEmpty())
        return slaves;
    for (const StatePointer &other : m_devices) {
        if (other->kind() != LinuxDeviceRecord::Disc && names.contains(other->record().sysname)
            && other->udi() != record.udi)
            slaves.append(other);
    }
    return slaves;
}

bool LinuxDeviceStore::isOnEncryption(const LinuxDeviceRecord &record, int depth) const
{
    if (record.isEncryptedContainer()
        || record.value("DM_UUID").startsWith(QLatin1String("CRYPT-")))
        return true;
    // Stacks of device-mapper and RAID devices are shallow; the bound stops a loop that a
    // wrong sysfs could draw.
    const QList<StatePointer> slaves = depth < 16 ? slavesOf(record) : QList<StatePointer>();
    // std::all_of is true for an empty list, so the first test is what makes a plain disk, or a
    // stack cut off at the bound, answer false. A volume built on one encrypted and one plain
    // device is not encrypted either.
    return !slaves.isEmpty() && std::all_of(slaves.cbegin(), slaves.cend(), [&](const StatePointer &slave) {
        return isOnEncryption(slave->record(), depth + 1);
    });
}

void LinuxDeviceStore::resolveParent(LinuxDeviceState *state)
{
    const LinuxDeviceRecord &record = state->record();
    // A stored state is taken out of the index while its place changes.
    const auto stored = m_devices.constFind(record.udi);
    // Set only when this very object is stored. A new state, even one about to replace a device of
    // the same UDI, is not in the index and is linked by insert() later.
    const StatePointer self =
            stored != m_devices.cend() && stored.value().data() == state ? stored.value()
                                                                        : StatePointer();
    // Must come before any setParent(), because unlink() looks in the lists of the old parent and
    // container.
    if (self)
        unlink(state);
    // The parent's own UDI string is kept, so that a device holds no copy of it.
    const auto storedUdi = [this](const QString &udi) {
        const auto parent = m_devices.constFind(udi);
        return parent != m_devices.cend() ? parent.value()->udi() : udi;
    };
    if (record.kind == LinuxDeviceRecord::Computer) {
        // The root has no parent, so link() puts it in no list.
        state->setParent(QString(), record.access.containerUdi, false);
    } else if (record.kind == LinuxDeviceRecord::Disc
               || record.kind == LinuxDeviceRecord::Share) {
        // Discs and shares keep the parent and the encryption that their record already carries;
        // only an empty parent is replaced by the root.
        state->setParent(record.parentUdi.isEmpty() ? m_rootUdi : storedUdi(record.parentUdi),
                         record.access.containerUdi, record.access.encrypted);
    } else if (const StatePointer container = containerOf(record)) {
        state->setParent(container->udi(), container->udi(), true);
    } else {
        const bool encrypted = isOnEncryption(record);
        const QList<StatePointer> slaves = slavesOf(record);
        if (slaves.size() == 1) {
            // A logical volume on a clear side ends here: encrypted, but with no container of its
            // own, so it does not count as a clear side in isOpened().
            state->setParent(slaves.constFirst()->udi(), QString(), encrypted);
        } else {
            QString parent = m_rootUdi;
            QString path = m_rootUdi + record.devpath;
            // Cuts one path component at a time and takes the first stored UDI. For
            // /block/sda/sda1 it tries /block/sda, then /block, each after the root's UDI; the
            // slash right after that UDI ends the loop and leaves the root as parent. An empty
            // devpath gives the root at once. Devices with several stored slaves, such as a RAID,
            // also come here.
            for (qsizetype slash = path.lastIndexOf(QLatin1Char('/')); slash > m_rootUdi.size();
                 slash = path.lastIndexOf(QLatin1Char('/'))) {
                path.truncate(slash);
                const auto ancestor = m_devices.constFind(path);
                if (ancestor != m_devices.cend()) {
                    parent = ancestor.value()->udi();
                    break;
                }
            }
            state->setParent(parent, record.access.containerUdi, encrypted);
        }
    }
    if (self)
        link(self);
}

QList<LinuxDeviceStore::StatePointer> LinuxDeviceStore::childrenOf(const QString &parentUdi) const
{
    // A copy, empty for an unknown parent, so a caller may change the store while walking through
    // it.
    return m_children.value(parentUdi);
}

QStringList LinuxDeviceStore::subtree(const QString &udi) const
{
    const StatePointer top = m_devices.value(udi);
    if (!top)
        return {};
    // One level at a time from udi down, each in UDI order; then the deepest level first.
    QSet<const LinuxDeviceState *> seen{top.data()};
    QList<QList<const LinuxDeviceState *>> levels{{top.data()}};
    while (levels.size() < maxDepth) {
        QList<const LinuxDeviceState *> next;
        for (const LinuxDeviceState *state : std::as_const(levels.constLast())) {
            const auto below = m_children.constFind(state->udi());
            if (below == m_children.cend())
                continue;
            for (const StatePointer &child : below.value()) {
                if (!seen.contains(child.data())) {
                    seen.insert(child.data());
                    next.append(child.data());
                }
            }
        }
        if (next.isEmpty())
            break;
        // Each parent's list is sorted, but the lists of several parents joined together are not.
        std::sort(next.begin(), next.end(),
                  [](const LinuxDeviceState *a, const LinuxDeviceState *b) {
                      return a->udi() < b->udi();
                  });
        levels.append(next);
    }
    QStringList udis;
    udis.reserve(seen.size());
    // Reversed, so that a disk with a partition and its clear side gives the clear side, the
    // partition, then the disk: no device is removed before those below it.
    for (auto level = levels.crbegin(); level != levels.crend(); ++level) {
        for (const LinuxDeviceState *state : *level)
            udis.append(state->udi());
    }
    return udis;
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
