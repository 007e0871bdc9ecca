// SPDX-License-Identifier: MIT
#include "fakepropertystore.h"

#include <algorithm>

namespace Corvane {
namespace Backends {
namespace Fake {

namespace {

// Keeps properties as key and value pairs in one sorted list, with each key present once at most.
// Lookups go through find() and changes through lowerBound(), both binary searches using this
// comparison. An entry may only be added at the place lowerBound() gives, or later searches would
// miss keys.
bool keyBefore(const std::pair<QString, QVariant> &entry, const QString &key)
{
    return entry.first < key;
}

} // namespace

FakePropertyStore::FakePropertyStore(const QMap<QString, QVariant> &map)
{
    m_entries.reserve(map.size());
    // A QMap iterates in ascending key order, so plain appending leaves the list sorted.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        m_entries.append({it.key(), it.value()});
}

QList<FakePropertyStore::Entry>::const_iterator FakePropertyStore::find(const QString &key) const
{
    const auto at = std::lower_bound(m_entries.cbegin(), m_entries.cend(), key, keyBefore);
    // The search gives the first entry not before key, which may be another key: with "a" and "c"
    // stored, "b" lands on "c". Hence the test for equality.
    return at != m_entries.cend() && at->first == key ? at : m_entries.cend();
}

QList<FakePropertyStore::Entry>::iterator FakePropertyStore::lowerBound(const QString &key)
{
    return std::lower_bound(m_entries.begin(), m_entries.end(), key, keyBefore);
}

QVariant FakePropertyStore::value(const QString &key) const
{
    const auto at = find(key);
    return at != m_entries.cend() ? at->second : QVariant();
}

// The reference points into the list, so it holds only until the next insertion or removal.
QVariant &FakePropertyStore::operator[](const QString &key)
{
    auto at = lowerBound(key);
    // Inserting at this position keeps the order. The iterator is taken anew from insert(), as the
    // old one may be invalid once the list has grown.
    if (at == m_entries.end() || at->first != key)
        at = m_entries.insert(at, {key, QVariant()});
    return at->second;
}

void FakePropertyStore::insert(const QString &key, const QVariant &value)
{
    (*this)[key] = value;
}

bool FakePropertyStore::remove(const QString &key)
{
    const auto at = lowerBound(key);
    if (at == m_entries.end() || at->first != key)
        return false;
    m_entries.erase(at);
    return true;
}

QMap<QString, QVariant> FakePropertyStore::toMap() const
{
    QMap<QString, QVariant> map;
    // Entries come in ascending order, so the end is the right hint and no insertion has to search
    // the map.
    for (const Entry &entry : m_entries)
        map.insert(map.cend(), entry.first, entry.second);
    return map;
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
