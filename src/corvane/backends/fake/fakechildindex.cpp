#include "fakechildindex.h"

#include <algorithm>

namespace Corvane {
namespace Backends {
namespace Fake {

void FakeChildIndex::add(const QString &udi, const QString &parentUdi)
{
    m_children[parentUdi].insert(udi);
}

void FakeChildIndex::remove(const QString &udi, const QString &parentUdi)
{
    const auto entry = m_children.find(parentUdi);
    if (entry == m_children.end())
        return;
    entry->remove(udi);
    if (entry->isEmpty())
        m_children.erase(entry);
}

void FakeChildIndex::move(const QString &udi, const QString &oldParentUdi,
                          const QString &newParentUdi)
{
    if (oldParentUdi == newParentUdi)
        return;
    remove(udi, oldParentUdi);
    add(udi, newParentUdi);
}

QStringList FakeChildIndex::children(const QString &parentUdi) const
{
    const auto entry = m_children.constFind(parentUdi);
    if (entry == m_children.cend())
        return QStringList();
    QStringList udis(entry->cbegin(), entry->cend());
    std::sort(udis.begin(), udis.end());
    return udis;
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
