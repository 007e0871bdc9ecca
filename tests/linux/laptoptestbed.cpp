// SPDX-License-Identifier: MIT
#include "laptoptestbed.h"

#include "devicemanager_p.h"

#include <QtCore/QFile>
#include <QtCore/QSaveFile>

#include <umockdev.h>

// Builds a mock machine from an umockdev record and points the backend's file seams at test data
// through environment variables. The constructor writes the mount table and sets the variables
// before it loads the record, and resets the thread's manager last, so a manager created
// afterwards finds them all in place. The other methods change the table on disk or the devices in
// the testbed. If the record fails to load, m_testbed stays null, so check isValid() before
// calling a method that touches devices.
LaptopTestbed::LaptopTestbed(const QString &recordFile)
{
    m_mountInfoPath = m_dir.filePath(QStringLiteral("mountinfo"));
    setMountInfo(laptopMountInfo());
    const QString data = QStringLiteral(CORVANE_TEST_DATA "/linux/");
    qputenv("CORVANE_LINUX_MOUNTINFO", QFile::encodeName(m_mountInfoPath));
    qputenv("CORVANE_LINUX_CPUINFO", QFile::encodeName(data + QStringLiteral("laptop.cpuinfo")));
    qputenv("CORVANE_LINUX_DMI", QFile::encodeName(data + QStringLiteral("dmi")));
    qputenv("CORVANE_LINUX_MEDIA_PLAYER_INFO",
            QFile::encodeName(data + QStringLiteral("media-player-info")));
    qunsetenv("CORVANE_FAKEHW");

    m_testbed = umockdev_testbed_new();
    GError *error = nullptr;
    if (!umockdev_testbed_add_from_file(m_testbed, QFile::encodeName(data + recordFile).constData(),
                                        &error)) {
        qWarning("umockdev could not load %s: %s", qPrintable(recordFile),
                 error ? error->message : "unknown error");
        g_clear_error(&error);
        g_object_unref(m_testbed);
        m_testbed = nullptr;
    }
    Corvane::DeviceManagerPrivate::resetThreadManager();
}

LaptopTestbed::~LaptopTestbed()
{
    // The manager goes while the testbed and the variables it was built from still exist. The
    // files of m_dir are deleted later, after this body has run.
    Corvane::DeviceManagerPrivate::resetThreadManager();
    if (m_testbed)
        g_object_unref(m_testbed);
    qunsetenv("CORVANE_LINUX_MOUNTINFO");
    qunsetenv("CORVANE_LINUX_CPUINFO");
    qunsetenv("CORVANE_LINUX_DMI");
    qunsetenv("CORVANE_LINUX_MEDIA_PLAYER_INFO");
}

QByteArray LaptopTestbed::laptopMountInfoWithout(const QByteArray &deviceNumbers)
{
    QByteArray table;
    for (const QByteArray &line : laptopMountInfo().split('\n')) {
        // The spaces on both sides make this match a whole field: "8:1" does not drop the line of
        // "8:17".
        if (!line.isEmpty() && !line.contains(' ' + deviceNumbers + ' '))
            table += line + '\n';
    }
    return table;
}

QByteArray LaptopTestbed::laptopMountInfo()
{
    QFile file(QStringLiteral(CORVANE_TEST_DATA "/linux/laptop.mountinfo"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void LaptopTestbed::setMountInfo(const QByteArray &text)
{
    QSaveFile file(m_mountInfoPath);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text);
        file.commit();
    }
}

QByteArray LaptopTestbed::mountInfo() const
{
    QFile file(m_mountInfoPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool LaptopTestbed::add(const QByteArray &record)
{
    GError *error = nullptr;
    const bool added = umockdev_testbed_add_from_string(m_testbed, record.constData(), &error);
    if (!added) {
        qWarning("umockdev could not add a device: %s", error ? error->message : "unknown error");
        g_clear_error(&error);
    }
    return added;
}

void LaptopTestbed::remove(const char *sysfsPath)
{
    // The event is sent while the device is still in the testbed, since umockdev takes the
    // subsystem and properties from there.
    umockdev_testbed_uevent(m_testbed, sysfsPath, "remove");
    umockdev_testbed_remove_device(m_testbed, sysfsPath);
}

void LaptopTestbed::change(const char *sysfsPath)
{
    umockdev_testbed_uevent(m_testbed, sysfsPath, "change");
}

void LaptopTestbed::setAttribute(const char *sysfsPath, const char *name, const char *value)
{
    umockdev_testbed_set_attribute(m_testbed, sysfsPath, name, value);
}

void LaptopTestbed::setProperty(const char *sysfsPath, const char *name, const char *value)
{
    umockdev_testbed_set_property(m_testbed, sysfsPath, name, value);
}

QString LaptopTestbed::udi(const char *devpath)
{
    // devpath starts with a slash and has no "/sys", unlike the sysfsPath arguments above:
    // "/devices/system/cpu/cpu0" gives "/org/nembra/corvane/udev/devices/system/cpu/cpu0".
    return QStringLiteral("/org/nembra/corvane/udev") + QLatin1String(devpath);
}
