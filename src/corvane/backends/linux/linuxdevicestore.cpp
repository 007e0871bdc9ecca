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

bool udiBefore(const LinuxDeviceStore::StatePointer &state, const QString &udi)
{
    return state->udi() < udi;
}

} // namespace

LinuxDeviceStore::LinuxDeviceStore(const QString &rootUdi)
    : m_rootUdi(rootUdi)
{
}

void LinuxDeviceStore::insert(const StatePointer &state)
{
    auto stored = m_devices.find(state->udi());
    if (stored != m_devices.end()) {
        if (stored.value() == state)
            return;
        unlink(stored.value().data());
        stored.value() = state;
    } else {
        m_devices.insert(state->udi(), state);
    }
    link(state);
}

LinuxDeviceStore::StatePointer LinuxDeviceStore::take(const QString &udi)
{
    const StatePointer state = m_devices.take(udi);
    if (state)
        unlink(state.data());
    return state;
}

void LinuxDeviceStore::link(const StatePointer &state)
{
    const LinuxDeviceRecord &record = state->record();
    if (!record.parentUdi.isEmpty()) {
        QList<StatePointer> &siblings = m_children[record.parentUdi];
        siblings.insert(std::lower_bound(siblings.begin(), siblings.end(), record.udi, udiBefore),
                        state);
    }
    if (!record.access.containerUdi.isEmpty())
        ++m_openedFrom[record.access.containerUdi];
}

void LinuxDeviceStore::unlink(const LinuxDeviceState *state)
{
    const LinuxDeviceRecord &record = state->record();
    if (!record.parentUdi.isEmpty()) {
        const auto list = m_children.find(record.parentUdi);
        if (list != m_children.end()) {
            QList<StatePointer> &siblings = list.value();
            const auto at = std::lower_bound(siblings.begin(), siblings.end(), record.udi,
                                             udiBefore);
            if (at != siblings.end() && at->data() == state)
                siblings.erase(at);
            if (siblings.isEmpty())
                m_children.erase(list);
        }
    }
    if (!record.access.containerUdi.isEmpty()) {
        const auto count = m_openedFrom.find(record.access.containerUdi);
        if (count != m_openedFrom.end() && --count.value() <= 0)
            m_openedFrom.erase(count);
    }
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

void LinuxDeviceStore::resolveParent(LinuxDeviceState *state)
{
    const LinuxDeviceRecord &record = state->record();
    // A stored state is taken out of the index while its place changes.
    const auto stored = m_devices.constFind(record.udi);
    const StatePointer self =
            stored != m_devices.cend() && stored.value().data() == state ? stored.value()
                                                                        : StatePointer();
    if (self)
        unlink(state);
    // The parent's own UDI string is kept, so that a device holds no copy of it.
    const auto place = [&]() -> std::pair<QString, QString> {
        if (record.kind == LinuxDeviceRecord::Computer)
            return {QString(), record.access.containerUdi};
        if (record.kind == LinuxDeviceRecord::Disc || record.kind == LinuxDeviceRecord::Share) {
            if (record.parentUdi.isEmpty())
                return {m_rootUdi, record.access.containerUdi};
            const StatePointer parent = m_devices.value(record.parentUdi);
            return {parent ? parent->udi() : record.parentUdi, record.access.containerUdi};
        }
        if (const StatePointer container = containerOf(*state))
            return {container->udi(), container->udi()};
        QString path = m_rootUdi + record.devpath;
        for (qsizetype slash = path.lastIndexOf(QLatin1Char('/')); slash > m_rootUdi.size();
             slash = path.lastIndexOf(QLatin1Char('/'))) {
            path.truncate(slash);
            const auto ancestor = m_devices.constFind(path);
            if (ancestor != m_devices.cend())
                return {ancestor.value()->udi(), record.access.containerUdi};
        }
        return {m_rootUdi, record.access.containerUdi};
    }();
    state->setParent(place.first, place.second);
    if (self)
        link(self);
}

QList<LinuxDeviceStore::StatePointer> LinuxDeviceStore::childrenOf(const QString &parentUdi) const
{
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
        std::sort(next.begin(), next.end(),
                  [](const LinuxDeviceState *a, const LinuxDeviceState *b) {
                      return a->udi() < b->udi();
                  });
        levels.append(next);
    }
    QStringList udis;
    udis.reserve(seen.size());
    for (auto level = levels.crbegin(); level != levels.crend(); ++level) {
        for (const LinuxDeviceState *state : *level)
            udis.append(state->udi());
    }
    return udis;
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
