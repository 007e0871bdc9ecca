// SPDX-License-Identifier: MIT
#include "fakefilename.h"

#include <QtCore/QFile>
#include <QtCore/QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Corvane {
namespace Backends {
namespace Fake {

namespace {

// Converts file names between bytes and QString, and reads and writes files by such names.
// decode() measures each sequence with sequenceAt() and stores a byte that starts no well-formed
// one as this base plus the byte; encode() subtracts the base again. openForReading() and save()
// first ask hasEscapedByte(): without such a unit they use Qt's file classes, otherwise they pass
// the encoded bytes to POSIX calls and report errno as text.
constexpr char16_t escapedByteBase = 0xdc00;

bool isContinuation(uchar byte)
{
    return (byte & 0xc0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at bytes[at] and its code point, or 0 when the
// bytes there are no such sequence (a stray continuation byte, a sequence cut short, an overlong
// form, a surrogate or a value beyond U+10FFFF).
int sequenceAt(const QByteArray &bytes, qsizetype at, char32_t *point)
{
    const uchar lead = uchar(bytes.at(at));
    int length = 0;
    char32_t value = 0;
    char32_t lowest = 0;
    if (lead < 0x80) {
        *point = lead;
        return 1;
    } else if ((lead & 0xe0) == 0xc0) {
        length = 2;
        value = lead & 0x1f;
        lowest = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3;
        value = lead & 0x0f;
        lowest = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4;
        value = lead & 0x07;
        lowest = 0x10000;
    } else {
        return 0;
    }
    // Tested before the loop reads on, so that a lead byte near the end of the name does not index
    // past it.
    if (at + length > bytes.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        const uchar byte = uchar(bytes.at(at + i));
        if (!isContinuation(byte))
            return 0;
        // Six payload bits per continuation byte: C3 A9 starts as 0x03 and becomes (0x03 << 6) |
        // 0x29 = 0xE9.
        value = (value << 6) | (byte & 0x3f);
    }
    // C0 AF would give 0x2F, below the 0x80 that two bytes must reach. Surrogates have to fail as
    // well: ED B2 80 would otherwise decode to U+DC80, the same unit that stands for a lone byte
    // 80.
    if (value < lowest || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
        return 0;
    *point = value;
    return length;
}

bool hasEscapedByte(const QString &name)
{
    for (const QChar c : name) {
        if (c.unicode() >= escapedByteBase + 0x80 && c.unicode() <= escapedByteBase + 0xff)
            return true;
    }
    return false;
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString FakeFileName::decode(const QByteArray &bytes)
{
    QString name;
    name.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        char32_t point = 0;
        const int length = sequenceAt(bytes, at, &point);
        if (length == 0) {
            // The byte is 0x80 or higher here, since sequenceAt() accepts lower ones: E9 becomes
            // U+DCE9. Stepping by one byte lets the next one start a sequence of its own, so E9 41
            // still yields the letter A.
            name += QChar(char16_t(escapedByteBase + uchar(bytes.at(at))));
            ++at;
            continue;
        }
        if (QChar::requiresSurrogates(point)) {
            name += QChar(QChar::highSurrogate(point));
            name += QChar(QChar::lowSurrogate(point));
        } else {
            name += QChar(char16_t(point));
        }
        at += length;
    }
    return name;
}

QByteArray FakeFileName::encode(const QString &name)
{
    if (!hasEscapedByte(name))
        return QFile::encodeName(name);
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype run = 0;
    // The extra pass at i == size appends the text that follows the last escaped unit.
    for (qsizetype i = 0; i <= name.size(); ++i) {
        const bool escaped = i < name.size() && name.at(i).unicode() >= escapedByteBase + 0x80
                && name.at(i).unicode() <= escapedByteBase + 0xff;
        if (!escaped && i < name.size())
            continue;
        bytes += QStringView(name).mid(run, i - run).toUtf8();
        if (escaped)
            bytes += char(name.at(i).unicode() - escapedByteBase);
        run = i + 1;
    }
    return bytes;
}

QStringList FakeFileName::arguments(int argc, char **argv)
{
    QStringList result;
    result.reserve(argc);
    for (int i = 0; i < argc; ++i)
        result.append(decode(QByteArray(argv[i])));
    return result;
}

bool FakeFileName::openForReading(QFile &file, const QString &name, QString *error)
{
    if (!hasEscapedByte(name)) {
        file.setFileName(name);
        if (file.open(QIODevice::ReadOnly))
            return true;
        *error = file.errorString();
        return false;
    }
    const QByteArray bytes = encode(name);
    const int fd = ::open(bytes.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = errnoText(errno);
        return false;
    }
    struct stat status;
    // open() with O_RDONLY succeeds on a directory, so that case has to be refused here.
    if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        ::close(fd);
        *error = errnoText(EISDIR);
        return false;
    }
    // On success the descriptor belongs to file, which closes it; on failure it is closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = file.errorString();
        return false;
    }
    return true;
}

bool FakeFileName::save(const QString &name, const QByteArray &data, QString *error)
{
    if (!hasEscapedByte(name)) {
        QSaveFile file(name);
        // The target is untouched until commit(). A failed or short write skips it, and the
        // destructor then discards the temporary file.
        if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit())
            return true;
        *error = file.errorString();
        return false;
    }
    // As QSaveFile does: a new file beside the old one, renamed over it once written whole.
    const QByteArray target = encode(name);
    // mkstemp() replaces the six X in place, so this buffer holds the real name afterwards. Being
    // in the target's directory keeps rename() within one file system.
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        *error = errnoText(errno);
        return false;
    }
    struct stat status;
    // mkstemp() creates the file for its owner alone, so the mode is set explicitly: that of an
    // existing target, or what a newly created file would get, such as 0644 under a umask of 022.
    mode_t mode = 0;
    if (::stat(target.constData(), &status) == 0) {
        mode = status.st_mode & 07777;
    } else {
        // The mask can be read only by setting it, hence the second call that puts it back.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // Keeps the errno of the first failure, which the later close() and unlink() could overwrite.
    int failure = 0;
    bool ok = ::fchmod(fd, mode) == 0;
    if (!ok)
        failure = errno;
    for (qsizetype done = 0; ok && done < data.size();) {
        // write() may take fewer bytes than asked, so the loop goes on from done; a result of 0
        // ends it as EIO instead of looping forever.
        const ssize_t written = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        ok = written > 0;
        if (!ok)
            failure = written < 0 ? errno : EIO;
        done += ok ? written : 0;
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        failure = errno;
    }
    // Closes the descriptor after a failure too, but then keeps the earlier error.
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && ::rename(temporary.constData(), target.constData()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        *error = errnoText(failure);
    }
    return ok;
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
