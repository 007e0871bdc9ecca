// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKEPROPERTYSTORE_H
#define CORVANE_BACKENDS_FAKE_FAKEPROPERTYSTORE_H

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QVariant>

#include <utility>

namespace Corvane {
namespace Backends {
namespace Fake {

// The properties of a fake device: one array of key and value pairs in key order, the order
// of a map, looked up by binary search. A machine holds a dozen properties for each of its
// devices, and a map node costs more than the pair it holds.
class FakePropertyStore
{
public:
    FakePropertyStore() = default;
    explicit FakePropertyStore(const QMap<QString, QVariant> &map);

    bool isEmpty() const { return m_entries.isEmpty(); }
    bool contains(const QString &key) const { return find(key) != m_entries.cend(); }
    // The value of key, or an invalid value when it is absent.
    QVariant value(const QString &key) const;
    // The value of key, added as an invalid value when it is absent.
    QVariant &operator[](const QString &key);
    void insert(const QString &key, const QVariant &value);
    // False when key is absent.
    bool remove(const QString &key);
    QMap<QString, QVariant> toMap() const;
    // Frees the room kept for more properties, once a device's properties are all read.
    void squeeze() { m_entries.squeeze(); }

private:
    using Entry = std::pair<QString, QVariant>;
    QList<Entry>::const_iterator find(const QString &key) const;
    QList<Entry>::iterator lowerBound(const QString &key);

    QList<Entry> m_entries;
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
