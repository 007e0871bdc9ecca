// SPDX-License-Identifier: MIT
#include "linuxblockprobe.h"

#include <QtCore/QFile>

#include <blkid/blkid.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Corvane {
namespace Backends {
namespace Linux {

namespace {

// The udev property of a libblkid value, as udev's blkid builtin names it, and whether the
// builtin makes the text safe and also gives its escaped form (<name>_ENC). Values missing
// here are left out, as the builtin leaves them out.
struct ValueName
{
    const char *blkid;
    const char *udev;
    bool encoded;
};

const ValueName valueNames[] = {
    {"TYPE", "ID_FS_TYPE", false},
    {"USAGE", "ID_FS_USAGE", false},
    {"VERSION", "ID_FS_VERSION", false},
    {"UUID", "ID_FS_UUID", true},
    {"UUID_SUB", "ID_FS_UUID_SUB", true},
    {"LABEL", "ID_FS_LABEL", true},
    {"PTTYPE", "ID_PART_TABLE_TYPE", false},
    {"PTUUID", "ID_PART_TABLE_UUID", false},
    {"PART_ENTRY_SCHEME", "ID_PART_ENTRY_SCHEME", false},
    {"PART_ENTRY_NAME", "ID_PART_ENTRY_NAME", false},
    {"PART_ENTRY_UUID", "ID_PART_ENTRY_UUID", false},
    {"PART_ENTRY_TYPE", "ID_PART_ENTRY_TYPE", false},
    {"PART_ENTRY_FLAGS", "ID_PART_ENTRY_FLAGS", false},
    {"PART_ENTRY_NUMBER", "ID_PART_ENTRY_NUMBER", false},
    {"PART_ENTRY_OFFSET", "ID_PART_ENTRY_OFFSET", false},
    {"PART_ENTRY_SIZE", "ID_PART_ENTRY_SIZE", false},
    {"PART_ENTRY_DISK", "ID_PART_ENTRY_DISK", false},
};

// A value made safe as the builtin does: blanks become '_', and the escaped form with \xNN.
QString safeText(const char *value, bool escaped)
{
    const size_t length = std::strlen(value);
    // Each byte becomes at most four ("\x20").
    QByteArray buffer(qsizetype(length * 4 + 1), '\0');
    const int failed = escaped ? blkid_encode_string(value, buffer.data(), size_t(buffer.size()))
                               : blkid_safe_string(value, buffer.data(), size_t(buffer.size()));
    if (failed != 0)
        return QString();
    return QString::fromUtf8(buffer.constData());
}

} // namespace

bool LinuxBlockProbe::isAvailable()
{
    return true;
}

LinuxBlockProbe LinuxBlockProbe::probe(const QString &deviceFile)
{
    LinuxBlockProbe result;
    // Not blocking on the open, as udev opens it: a drive without a medium answers at once.
    const int fd = ::open(QFile::encodeName(deviceFile).constData(),
                          O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        result.outcome = errno == EACCES || errno == EPERM ? NotAllowed : Failed;
        return result;
    }
    blkid_probe probe = blkid_new_probe();
    if (!probe || blkid_probe_set_device(probe, fd, 0, 0) != 0) {
        if (probe)
            blkid_free_probe(probe);
        ::close(fd);
        result.outcome = Failed;
        return result;
    }
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID
                                              | BLKID_SUBLKS_TYPE | BLKID_SUBLKS_SECTYPE
                                              | BLKID_SUBLKS_USAGE | BLKID_SUBLKS_VERSION);
    blkid_probe_enable_partitions(probe, 1);
    blkid_probe_set_partitions_flags(probe, BLKID_PARTS_ENTRY_DETAILS);
    // 0: found; 1: nothing; -2: more than one signature, which udev's builtin reports as
    // nothing too; -1: an error reading the device.
    const int found = blkid_do_safeprobe(probe);
    if (found == 0) {
        const int count = blkid_probe_numof_values(probe);
        for (int i = 0; i < count; ++i) {
            const char *name = nullptr;
            const char *value = nullptr;
            if (blkid_probe_get_value(probe, i, &name, &value, nullptr) != 0 || !name || !value)
                continue;
            for (const ValueName &entry : valueNames) {
                if (std::strcmp(entry.blkid, name) != 0)
                    continue;
                const QString udev = QLatin1String(entry.udev);
                result.properties.insert(udev, entry.encoded ? safeText(value, false)
                                                             : QString::fromUtf8(value));
                if (entry.encoded)
                    result.properties.insert(udev + QLatin1String("_ENC"), safeText(value, true));
            }
        }
    }
    blkid_free_probe(probe);
    ::close(fd);
    result.outcome = found < 0 && found != -2 ? Failed
            : result.properties.isEmpty()      ? Nothing
                                               : Found;
    return result;
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
