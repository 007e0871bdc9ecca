// SPDX-License-Identifier: MIT
#ifndef CORVANE_TESTS_LINUX_LAPTOPTESTBED_H
#define CORVANE_TESTS_LINUX_LAPTOPTESTBED_H

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

typedef struct _UMockdevTestbed UMockdevTestbed;

// A described machine for the Linux backend: an umockdev testbed (the process runs under
// umockdev-wrapper) loaded from a record file of tests/data/linux, with the mount table,
// cpuinfo, DMI and media-player-info seams pointed at files of its own. Creating one drops the
// thread's manager, so that the next device call sees the testbed.
class LaptopTestbed
{
public:
    explicit LaptopTestbed(const QString &recordFile = QStringLiteral("laptop.umockdev"));
    ~LaptopTestbed();

    bool isValid() const { return m_testbed != nullptr; }
    UMockdevTestbed *testbed() const { return m_testbed; }

    // Replaces the mount table as mount(8) does: a new file renamed over the old one.
    void setMountInfo(const QByteArray &text);
    QByteArray mountInfo() const;
    static QByteArray laptopMountInfo();
    // The laptop's mount table without the mounts of the device numbered deviceNumbers
    // ("8:17": the stick not mounted).
    static QByteArray laptopMountInfoWithout(const QByteArray &deviceNumbers);

    // Adds the devices of a record text; each gets its "add" uevent.
    bool add(const QByteArray &record);
    // Sends "remove" for the sysfs path and then removes it, as the kernel does.
    void remove(const char *sysfsPath);
    void change(const char *sysfsPath);
    void setAttribute(const char *sysfsPath, const char *name, const char *value);
    void setProperty(const char *sysfsPath, const char *name, const char *value);

    static QString udi(const char *devpath);

private:
    UMockdevTestbed *m_testbed = nullptr;
    QTemporaryDir m_dir;
    QString m_mountInfoPath;
};

#endif
