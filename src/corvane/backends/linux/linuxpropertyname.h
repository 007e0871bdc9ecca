// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_LINUXPROPERTYNAME_H
#define CORVANE_BACKENDS_LINUX_LINUXPROPERTYNAME_H

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>

namespace Corvane {
namespace Backends {
namespace Linux {

// The name of a udev property or sysfs attribute, held once per process however many devices
// carry it: a machine's devices share a few hundred names between them. Names are made by
// intern() and live as long as the process, so a pointer to one stays valid everywhere and two
// devices' names are the same name when the pointers are equal.
class LinuxPropertyName
{
public:
    // The one name of bytes (UTF-8), made on its first use. Safe from any thread.
    static const LinuxPropertyName *intern(QByteArrayView bytes);
    // The name of bytes when it was ever made, else null.
    static const LinuxPropertyName *find(QByteArrayView bytes);

    const QByteArray &bytes() const { return m_bytes; }
    const QString &text() const { return m_text; }

    LinuxPropertyName(const LinuxPropertyName &) = delete;
    LinuxPropertyName &operator=(const LinuxPropertyName &) = delete;

private:
    explicit LinuxPropertyName(QByteArrayView bytes);

    QByteArray m_bytes;
    QString m_text;
};

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
