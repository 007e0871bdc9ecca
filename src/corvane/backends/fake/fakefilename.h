// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKEFILENAME_H
#define CORVANE_BACKENDS_FAKE_FAKEFILENAME_H

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

class QFile;

namespace Corvane {
namespace Backends {
namespace Fake {

// Names of machine files as the operating system's bytes. QFile::decodeName() turns bytes that
// are not UTF-8 into U+FFFD, after which the file cannot be named again. decode() keeps each
// such byte as the unpaired surrogate U+DC80 to U+DCFF, which encode() turns back into the
// byte; a name that is UTF-8 decodes as QFile::decodeName() decodes it, and a name without
// such a surrogate encodes as QFile::encodeName() encodes it.
class FakeFileName
{
public:
    static QString decode(const QByteArray &bytes);
    static QByteArray encode(const QString &name);
    // The program's arguments, decoded so that encode() gives back each one's bytes.
    static QStringList arguments(int argc, char **argv);

    // Opens file for reading the file called name. A name that QFile can reach is given to
    // it; any other is opened by its bytes. False with the reason in *error when it cannot be.
    static bool openForReading(QFile &file, const QString &name, QString *error);
    // Writes data into the file called name, whole or not at all (through a file beside it
    // that takes its place). False with the reason in *error.
    static bool save(const QString &name, const QByteArray &data, QString *error);
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
