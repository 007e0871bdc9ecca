// SPDX-License-Identifier: MIT
#include "mediaplayerinfo.h"

namespace Corvane {
namespace Backends {
namespace Linux {

namespace {

// Reads the [Device] section of an INI text into a MediaPlayerInfo, and checks names against a
// small set of plain characters. parseMediaPlayerInfo goes line by line, remembers the section it
// is in and passes its list values to splitList, which trims the parts and drops the empty ones:
// "storage; ;ipod;" gives two items. No state is kept between calls.
QStringList splitList(const QByteArray &value)
{
    QStringList items;
    const QList<QByteArray> parts = value.split(';');
    for (const QByteArray &part : parts) {
        const QByteArray item = part.trimmed();
        if (!item.isEmpty())
            items.append(QString::fromUtf8(item));
    }
    return items;
}

} // namespace

MediaPlayerInfo parseMediaPlayerInfo(const QByteArray &text)
{
    MediaPlayerInfo info;
    QByteArray section;
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';'))
            continue;
        if (line.startsWith('[')) {
            // A header without its closing bracket clears the section, so the lines after it are
            // skipped instead of being counted to the section before.
            section = line.endsWith(']') ? line.mid(1, line.size() - 2).trimmed() : QByteArray();
            continue;
        }
        if (section != "Device")
            continue;
        const qsizetype equals = line.indexOf('=');
        // Besides lines without '=', this skips those that have nothing before it.
        if (equals <= 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        // A key that appears twice keeps the last value, because each match assigns anew.
        if (key == "Vendor")
            info.vendor = QString::fromUtf8(value);
        else if (key == "Product")
            info.product = QString::fromUtf8(value);
        else if (key == "AccessProtocol")
            info.accessProtocols = splitList(value);
        else if (key == "Drivers")
            info.drivers = splitList(value);
    }
    return info;
}

bool isMediaPlayerInfoName(const QString &name)
{
    // Refusing a leading dot also rules out "." and "..".
    if (name.isEmpty() || name.size() > 255 || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_')
                || c == QLatin1Char('-') || c == QLatin1Char('.');
        if (!plain)
            return false;
    }
    return true;
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
