// SPDX-License-Identifier: MIT
#include "linuxpropertyname.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>

namespace Corvane {
namespace Backends {
namespace Linux {

namespace {

struct NameTable
{
    QMutex mutex;
    QHash<QByteArray, const LinuxPropertyName *> names;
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
    // The key refers to the caller's bytes while it is looked up; nothing is copied.
    const QByteArray key = QByteArray::fromRawData(bytes.data(), bytes.size());
    const QMutexLocker locker(&table.mutex);
    return table.names.value(key);
}

const LinuxPropertyName *LinuxPropertyName::intern(QByteArrayView bytes)
{
    NameTable &table = nameTable();
    const QByteArray key = QByteArray::fromRawData(bytes.data(), bytes.size());
    const QMutexLocker locker(&table.mutex);
    if (const LinuxPropertyName *known = table.names.value(key))
        return known;
    const auto *name = new LinuxPropertyName(bytes);
    table.names.insert(name->bytes(), name);
    return name;
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
