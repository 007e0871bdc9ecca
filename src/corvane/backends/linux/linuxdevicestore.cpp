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

LinuxDeviceStore::StatePointer LinuxDeviceStore::containerOf(const LinuxDeviceState &state) const
{
    // DM_UUID is CRYPT-LUKSn-<uuid without dashes>-<name>.
    const QString dmUuid = state.value("DM_UUID");
    if (!dmUuid.startsWith(QLatin1String("CRYPT-")))
        return {};
    const QStringList parts = dmUuid.split(QLatin1Char('-'));
    const QString uuid = parts.size() >= 3 ? parts.at(2).toLower() : QString();
    if (uuid.isEmpty())
        return {};
    for (const StatePointer &other : m_devices) {
        if (other->value("ID_FS_TYPE") == QLatin1String("crypto_LUKS")
            && other->value("ID_FS_UUID").remove(QLatin1Char('-')).toLower() == uuid)
            return other;
    }
    return {};
}

void LinuxDeviceStore::resolveParent(LinuxDeviceState *state) const
{
    const LinuxDeviceRecord &record = state->record();
    if (record.kind == LinuxDeviceRecord::Computer) {
        state->setParent(QString(), record.access.containerUdi);
        return;
    }
    if (record.kind == LinuxDeviceRecord::Disc || record.kind == LinuxDeviceRecord::Share) {
        if (record.parentUdi.isEmpty())
            state->setParent(m_rootUdi, record.access.containerUdi);
        return;
    }
    if (const StatePointer container = containerOf(*state)) {
        state->setParent(container->udi(), container->udi());
        return;
    }
    QString path = record.devpath;
    for (qsizetype slash = path.lastIndexOf(QLatin1Char('/')); slash > 0;
         slash = path.lastIndexOf(QLatin1Char('/'))) {
        path.truncate(slash);
        const QString candidate = m_rootUdi + path;
        if (m_devices.contains(candidate)) {
            state->setParent(candidate, record.access.containerUdi);
            return;
        }
    }
    state->setParent(m_rootUdi, record.access.containerUdi);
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
