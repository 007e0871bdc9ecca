// SPDX-License-Identifier: MIT
#include "assets_p.h"

namespace Corvane {
namespace I18n {

// Qt opens the application package's assets through the "assets:/" file scheme.
QString sharedAssetPath(const QString &relativePath)
{
    return QLatin1String("assets:/share/") + relativePath;
}

// The package's assets are the same for every program of the package.
void useProgramPrefix()
{
}

} // namespace I18n
} // namespace Corvane
