#include "assets_p.h"

#include <QtCore/QStandardPaths>

namespace Corvane {
namespace I18n {

// Without an application package, the shared assets are the platform's data directories
// (on Linux $XDG_DATA_HOME, then $XDG_DATA_DIRS), where the library installs its catalogs.
// The first directory holding the file wins.
QString sharedAssetPath(const QString &relativePath)
{
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation, relativePath);
}

} // namespace I18n
} // namespace Corvane
