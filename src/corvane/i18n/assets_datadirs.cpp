// SPDX-License-Identifier: MIT
#include "assets_p.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

#include <dlfcn.h>

namespace Corvane {
namespace I18n {

namespace {

bool programPrefix = false;

// The data folder of the prefix the library was loaded from: <libdir>/../share for a library
// in <prefix>/lib. It follows the library when the prefix is moved, and makes an installation
// in /opt or $HOME work without XDG_DATA_DIRS naming it. Only the shared library has such a
// prefix; where the library's objects are linked into a program, there is none.
QString libraryDataDir()
{
    static const QString dir = [] {
        Dl_info info;
        if (dladdr(reinterpret_cast<const void *>(&libraryDataDir), &info) == 0 || !info.dli_fname)
            return QString();
        // The folder of the path the library was loaded by, not of the file it links to:
        // versioned library names are links within one folder, but a linked lib/ folder
        // belongs to the prefix that contains the link.
        const QFileInfo library(QFile::decodeName(info.dli_fname));
        if (library.fileName().startsWith(QLatin1String(CORVANE_LIBRARY_FILE_NAME)))
            return QDir::cleanPath(library.absolutePath() + QLatin1Char('/')
                                   + QLatin1String(CORVANE_DATADIR_FROM_LIBDIR));
        if (!programPrefix)
            return QString();
        // The program's own file, whatever name it was started by.
        const QFileInfo program(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
        if (program.fileName().isEmpty())
            return QString();
        return QDir::cleanPath(program.absolutePath() + QLatin1Char('/')
                               + QLatin1String(CORVANE_DATADIR_FROM_BINDIR));
    }();
    return dir;
}

} // namespace

// Without an application package, the shared assets are the platform's data directories
// (on Linux $XDG_DATA_HOME, then $XDG_DATA_DIRS), then the data folder of the library's own
// prefix, where it installs its catalogs. The first directory holding the file wins.
void useProgramPrefix()
{
    programPrefix = true;
}

QString sharedAssetPath(const QString &relativePath)
{
    const QString found = QStandardPaths::locate(QStandardPaths::GenericDataLocation, relativePath);
    if (!found.isEmpty())
        return found;
    const QString dataDir = libraryDataDir();
    if (dataDir.isEmpty())
        return QString();
    const QString own = dataDir + QLatin1Char('/') + relativePath;
    return QFileInfo::exists(own) ? own : QString();
}

} // namespace I18n
} // namespace Corvane
