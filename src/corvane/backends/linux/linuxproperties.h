// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXPROPERTIES_H
#define CORVANE_BACKENDS_LINUX_LINUXPROPERTIES_H

#include "linuxpropertyname.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

namespace Corvane {
namespace Backends {
namespace Linux {

// The udev properties and sysfs attributes of one device: one array of (name, value) entries
// in the order of the names' bytes, looked up by binary search, and the values' bytes, each
// followed by a NUL, in one buffer beside it. Names are the process's shared ones; values stay
// the bytes udev and sysfs gave and become a QString only when one is asked for. A device
// holds some thirty properties, and the map of QString pairs this replaces cost a node and two
// strings for each, the same key names again on every device.
//
// Copies share both arrays until one of them changes.
class LinuxProperties
{
public:
    class const_iterator;

    LinuxProperties() = default;
    explicit LinuxProperties(const QMap<QString, QString> &map);
    LinuxProperties &operator=(const QMap<QString, QString> &map);

    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }

    // Keys and values are UTF-8; a QString is converted to it.
    bool contains(QByteArrayView key) const { return find(key) != nullptr; }
    bool contains(const QString &key) const { return contains(QByteArrayView(key.toUtf8())); }
    bool contains(const char *key) const { return contains(QByteArrayView(key)); }
    // The value of key; a null string when it is absent.
    QString value(QByteArrayView key) const;
    QString value(const QString &key) const { return value(QByteArrayView(key.toUtf8())); }
    QString value(const char *key) const { return value(QByteArrayView(key)); }
    // The bytes of key's value, valid until this changes; empty when it is absent.
    QByteArrayView bytes(QByteArrayView key) const;

    // Stores value under key, replacing what key held.
    void insert(QByteArrayView key, QByteArrayView value);
    void insert(const QString &key, const QString &value)
    {
        insert(QByteArrayView(key.toUtf8()), QByteArrayView(value.toUtf8()));
    }
    // False when key is absent.
    bool remove(QByteArrayView key);
    bool remove(const QString &key) { return remove(QByteArrayView(key.toUtf8())); }

    QMap<QString, QString> toMap() const;
    // Frees the room of replaced values and of growth, once a device's reading is complete.
    void squeeze();

    const_iterator begin() const;
    const_iterator end() const;
    const_iterator cbegin() const;
    const_iterator cend() const;

    // The same keys with the same bytes.
    friend bool operator==(const LinuxProperties &a, const LinuxProperties &b);
    friend bool operator!=(const LinuxProperties &a, const LinuxProperties &b) { return !(a == b); }

private:
    struct Entry
    {
        const LinuxPropertyName *name;
        quint32 offset;
        quint32 size;
    };

    const Entry *find(QByteArrayView key) const;
    QByteArrayView bytesOf(const Entry &entry) const
    {
        return QByteArrayView(m_values.constData() + entry.offset, entry.size);
    }

    QList<Entry> m_entries;
    QByteArray m_values;
    // Bytes of m_values that no entry refers to any more.
    quint32 m_unused = 0;
};

class LinuxProperties::const_iterator
{
public:
    const_iterator() = default;

    const QString &key() const { return m_entry->name->text(); }
    const LinuxPropertyName *name() const { return m_entry->name; }
    QByteArrayView bytes() const { return m_owner->bytesOf(*m_entry); }
    QString value() const { return QString::fromUtf8(bytes()); }

    const_iterator &operator++()
    {
        ++m_entry;
        return *this;
    }
    bool operator==(const const_iterator &other) const { return m_entry == other.m_entry; }
    bool operator!=(const const_iterator &other) const { return m_entry != other.m_entry; }

private:
    friend class LinuxProperties;
    const_iterator(const LinuxProperties *owner, const Entry *entry)
        : m_owner(owner)
        , m_entry(entry)
    {
    }

    const LinuxProperties *m_owner = nullptr;
    const Entry *m_entry = nullptr;
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
