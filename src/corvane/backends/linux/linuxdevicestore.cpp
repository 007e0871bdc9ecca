// SPDX-License-Identifier: MIT
#include "linuxdevicestore.h"

#include <QtCore/QList>
#include <QtCore/QPair>

#include <algorithm>

namespace Corvane {
namespace Backends {
namespace Linux {

LinuxDeviceStore::LinuxDeviceStore(const QString &rootUdi)
    : m_rootUdi(rootUdi)
{
}

void LinuxDeviceStore::insert(const StatePointer &state)
{
    m_devices.insert(state->udi(), state);
}

LinuxDeviceStore::StatePointer LinuxDeviceStore::take(const QString &udi)
{
    return m_devices.take(udi);
}

LinuxDeviceStore::StatePointer LinuxDeviceStore::containerOf(const LinuxDeviceRecord &record) const
{
    // DM_UUID is CRYPT-<kind>-<uuid without dashes>-<name> (LUKS1, LUKS2, BITLK, ...); a
    // TrueCrypt clear side names no UUID, so the device it is built on tells.
    const QString dmUuid = record.value("DM_UUID");
    if (!dmUuid.startsWith(QLatin1String("CRYPT-")))
        return {};
    const QStringList parts = dmUuid.split(QLatin1Char('-'));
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
    return !slaves.isEmpty() && std::all_of(slaves.cbegin(), slaves.cend(), [&](const StatePointer &slave) {
        return isOnEncryption(slave->record(), depth + 1);
    });
}

void LinuxDeviceStore::resolveParent(LinuxDeviceState *state) const
{
    const LinuxDeviceRecord &record = state->record();
    if (record.kind == LinuxDeviceRecord::Computer) {
        state->setParent(QString(), record.access.containerUdi, false);
        return;
    }
    if (record.kind == LinuxDeviceRecord::Disc || record.kind == LinuxDeviceRecord::Share) {
        if (record.parentUdi.isEmpty())
            state->setParent(m_rootUdi, record.access.containerUdi, record.access.encrypted);
        return;
    }
    const bool encrypted = isOnEncryption(record);
    if (const StatePointer container = containerOf(record)) {
        state->setParent(container->udi(), container->udi(), true);
        return;
    }
    const QList<StatePointer> slaves = slavesOf(record);
    if (slaves.size() == 1) {
        state->setParent(slaves.constFirst()->udi(), QString(), encrypted);
        return;
    }
    QString path = record.devpath;
    for (qsizetype slash = path.lastIndexOf(QLatin1Char('/')); slash > 0;
         slash = path.lastIndexOf(QLatin1Char('/'))) {
        path.truncate(slash);
        const QString candidate = m_rootUdi + path;
        if (m_devices.contains(candidate)) {
            state->setParent(candidate, record.access.containerUdi, encrypted);
            return;
        }
    }
    state->setParent(m_rootUdi, record.access.containerUdi, encrypted);
}

QList<LinuxDeviceStore::StatePointer> LinuxDeviceStore::childrenOf(const QString &parentUdi) const
{
    QList<StatePointer> children;
    for (const StatePointer &state : m_devices) {
        if (state->record().parentUdi == parentUdi)
            children.append(state);
    }
    return children;
}

QStringList LinuxDeviceStore::subtree(const QString &udi) const
{
    if (!m_devices.contains(udi))
        return {};
    QList<QPair<int, QString>> below;
    for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it) {
        int depth = 0;
        QString parent = it.key();
        while (!parent.isEmpty() && parent != udi && depth < 64) {
            const StatePointer state = m_devices.value(parent);
            parent = state ? state->record().parentUdi : QString();
            ++depth;
        }
        if (parent == udi)
            below.append({depth, it.key()});
    }
    std::stable_sort(below.begin(), below.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList udis;
    udis.reserve(below.size());
    for (const auto &entry : std::as_const(below))
        udis.append(entry.second);
    return udis;
}

bool LinuxDeviceStore::isOpened(const QString &containerUdi) const
{
    for (const StatePointer &state : m_devices) {
        if (state->record().access.containerUdi == containerUdi)
            return true;
    }
    return false;
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
