// SPDX-License-Identifier: MIT
#include "linuxpropertyname.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>

namespace Corvane {
namespace Backends {
namespace Linux {

namespace {

// A name's bytes as the table looks them up: the caller's while it asks, the name's own once
// stored.
struct NameKey
{
    QByteArrayView bytes;

    friend bool operator==(NameKey a, NameKey b) noexcept { return a.bytes == b.bytes; }
};

// FNV-1a, one byte at a time: names are short, and the bytes of the caller are read exactly
// (the vector hash of QByteArray reads whole blocks around them).
size_t qHash(NameKey key, size_t seed) noexcept
{
    quint64 hash = 14695981039346656037ULL ^ seed;
    for (const char c : key.bytes) {
        hash ^= uchar(c);
        hash *= 1099511628211ULL;
    }
    return size_t(hash);
}

struct NameTable
{
    QMutex mutex;
    QHash<NameKey, const LinuxPropertyName *> names;
};

// Never destroyed: a thread still reading a device's names at exit must find them.
NameTable &nameTable()
{
    static NameTable *table = new NameTable;
    return *table;
}

} // namespace

LinuxPropertyName::LinuxPropertyName(QByteArrayView bytes)
    : m_bytes(bytes.toByteArray())
    , m_text(QString::fromUtf8(bytes))
{
}

const LinuxPropertyName *LinuxPropertyName::find(QByteArrayView bytes)
{
    NameTable &table = nameTable();
    const QMutexLocker locker(&table.mutex);
    return table.names.value(NameKey{bytes});
}

const LinuxPropertyName *LinuxPropertyName::intern(QByteArrayView bytes)
{
    NameTable &table = nameTable();
    const QMutexLocker locker(&table.mutex);
    if (const LinuxPropertyName *known = table.names.value(NameKey{bytes}))
        return known;
    const auto *name = new LinuxPropertyName(bytes);
    table.names.insert(NameKey{name->bytes()}, name);
    return name;
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
