// SPDX-License-Identifier: MIT
#include "fakechildindex.h"

#include "fakedevice_p.h"

#include <algorithm>

namespace Corvane {
namespace Backends {
namespace Fake {

// Keeps a hash from parent UDI to a list of device pointers, which children() filters and sorts on
// demand. The parent UDI given to remove() or move() must be the one the device was added under,
// as only that list is searched. add() does not look for duplicates, so a device added twice would
// be listed twice.
void FakeChildIndex::add(Member device, const QString &parentUdi)
{
    m_children[parentUdi].append(device);
}

void FakeChildIndex::remove(Member device, const QString &parentUdi)
{
    const auto entry = m_children.find(parentUdi);
    if (entry == m_children.end())
        return;
    QList<Member> &siblings = *entry;
    const qsizetype at = siblings.indexOf(device);
    if (at < 0)
        return;
    // Removing A from [A, B, C] leaves [C, B]: nothing is shifted, only the order is lost.
    siblings.swapItemsAt(at, siblings.size() - 1);
    siblings.removeLast();
    // Dropping the empty list keeps the hash from growing with former parents. The siblings
    // reference is dead after this.
    if (siblings.isEmpty())
        m_children.erase(entry);
}

void FakeChildIndex::move(Member device, const QString &oldParentUdi, const QString &newParentUdi)
{
    if (oldParentUdi == newParentUdi)
        return;
    remove(device, oldParentUdi);
    add(device, newParentUdi);
}

void FakeChildIndex::clear()
{
    m_children.clear();
}

QStringList FakeChildIndex::children(const QString &parentUdi,
                                     Corvane::DeviceInterface::Type type) const
{
    const auto entry = m_children.constFind(parentUdi);
    if (entry == m_children.cend())
        return QStringList();
    QStringList udis;
    udis.reserve(entry->size());
    for (Member device : *entry) {
        if (type == Corvane::DeviceInterface::Unknown || device->offers(type))
            udis.append(device->udi);
    }
    std::sort(udis.begin(), udis.end());
    return udis;
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
