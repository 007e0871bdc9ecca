// SPDX-License-Identifier: MIT
#include "linuxproperties.h"

#include <algorithm>
#include <limits>

namespace Corvane {
namespace Backends {
namespace Linux {

namespace {

// The order of the entries: the names' bytes, as memcmp orders them.
bool nameBefore(const LinuxPropertyName *name, QByteArrayView key)
{
    return QByteArrayView(name->bytes()).compare(key) < 0;
}

} // namespace

LinuxProperties::LinuxProperties(const QMap<QString, QString> &map)
{
    *this = map;
}

// A QMap runs in UTF-16 order, which for ASCII names is the byte order too, so each insert() lands
// at the end; for other names insert() falls back to its search.
LinuxProperties &LinuxProperties::operator=(const QMap<QString, QString> &map)
{
    m_entries.clear();
    m_values.clear();
    m_unused = 0;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        insert(it.key(), it.value());
    squeeze();
    return *this;
}

const LinuxProperties::Entry *LinuxProperties::find(QByteArrayView key) const
{
    // lower_bound yields the first entry not before key, which may be a longer or later name,
    // hence the equality test after it.
    const auto at = std::lower_bound(
            m_entries.cbegin(), m_entries.cend(), key,
            [](const Entry &entry, QByteArrayView k) { return nameBefore(entry.name, k); });
    return at != m_entries.cend() && QByteArrayView(at->name->bytes()) == key ? &*at : nullptr;
}

QString LinuxProperties::value(QByteArrayView key) const
{
    const Entry *entry = find(key);
    return entry ? QString::fromUtf8(bytesOf(*entry)) : QString();
}

QByteArrayView LinuxProperties::bytes(QByteArrayView key) const
{
    const Entry *entry = find(key);
    return entry ? bytesOf(*entry) : QByteArrayView();
}

void LinuxProperties::insert(QByteArrayView key, QByteArrayView value)
{
    // Offsets and sizes are 32 bits; no device's texts come near.
    constexpr qsizetype limit = std::numeric_limits<quint32>::max() / 2;
    // The size is tested first so that the subtraction cannot go negative. A value too large is
    // dropped silently, and key keeps what it held.
    if (value.size() >= limit || m_values.size() >= limit - value.size())
        return;
    const Entry entry{nullptr, quint32(m_values.size()), quint32(value.size())};
    m_values.append(value.data(), value.size());
    m_values.append('\0');
    // udev lists its properties in name order: the usual place is the end.
    auto at = m_entries.end();
    // A key after the last name skips the search; an equal one must not, or it would be stored
    // twice.
    if (!m_entries.isEmpty() && !nameBefore(m_entries.constLast().name, key)) {
        at = std::lower_bound(
                m_entries.begin(), m_entries.end(), key,
                [](const Entry &e, QByteArrayView k) { return nameBefore(e.name, k); });
    }
    if (at != m_entries.end() && QByteArrayView(at->name->bytes()) == key) {
        // The old bytes stay in the buffer and only count as unused, the NUL included: "ab"
        // replaced by "xyz" leaves 7 bytes, 3 of them unused, with the entry now at offset 3.
        m_unused += at->size + 1;
        at->offset = entry.offset;
        at->size = entry.size;
        return;
    }
    m_entries.insert(at, {LinuxPropertyName::intern(key), entry.offset, entry.size});
}

bool LinuxProperties::remove(QByteArrayView key)
{
    const Entry *entry = find(key);
    if (!entry)
        return false;
    m_unused += entry->size + 1;
    // The index is worked out before the entry goes, as entry points into this very array. The
    // value's bytes remain until squeeze().
    m_entries.remove(entry - m_entries.constData());
    return true;
}

QMap<QString, QString> LinuxProperties::toMap() const
{
    QMap<QString, QString> map;
    for (const Entry &entry : m_entries)
        map.insert(map.cend(), entry.name->text(), QString::fromUtf8(bytesOf(entry)));
    return map;
}

void LinuxProperties::squeeze()
{
    if (m_unused > 0) {
        QByteArray values;
        values.reserve(m_values.size() - m_unused);
        for (Entry &entry : m_entries) {
            // The view is taken with the old offset, before the entry gets its new one, and
            // m_values is replaced only after the loop because the views read from it.
            const QByteArrayView bytes = bytesOf(entry);
            entry.offset = quint32(values.size());
            values.append(bytes.data(), bytes.size());
            values.append('\0');
        }
        m_values = values;
        m_unused = 0;
    }
    // Both arrays may move here, so views from bytes() and iterators taken earlier are no longer
    // valid.
    m_entries.squeeze();
    m_values.squeeze();
}

LinuxProperties::const_iterator LinuxProperties::begin() const
{
    return const_iterator(this, m_entries.constData());
}

LinuxProperties::const_iterator LinuxProperties::end() const
{
    return const_iterator(this, m_entries.constData() + m_entries.size());
}

LinuxProperties::const_iterator LinuxProperties::cbegin() const
{
    return begin();
}

LinuxProperties::const_iterator LinuxProperties::cend() const
{
    return end();
}

bool operator==(const LinuxProperties &a, const LinuxProperties &b)
{
    if (a.m_entries.size() != b.m_entries.size())
        return false;
    // Both sides are sorted by name, so equal sets match index by index. Names are interned and
    // compare by pointer; offsets are left out, since they depend on the order of insertion.
    for (qsizetype i = 0; i < a.m_entries.size(); ++i) {
        const LinuxProperties::Entry &x = a.m_entries.at(i);
        const LinuxProperties::Entry &y = b.m_entries.at(i);
        if (x.name != y.name || a.bytesOf(x) != b.bytesOf(y))
            return false;
    }
    return true;
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
