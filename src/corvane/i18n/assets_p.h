// SPDX-License-Identifier: MIT
#ifndef CORVANE_I18N_ASSETS_P_H
#define CORVANE_I18N_ASSETS_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Corvane API. It may change without notice.
//

#include <QtCore/QString>

namespace Corvane {
namespace I18n {

// The file to open for a path below the application's shared assets ("assets:/share/"),
// or an empty string when the platform has no such file. One implementation per platform.
QString sharedAssetPath(const QString &relativePath);

// For a program that carries the library's objects itself rather than loading the shared
// library (corvane-hw): the data folder of the program's own prefix (<bindir>/../share) then
// serves as that of the library's prefix does. Call it before the application object exists.
void useProgramPrefix();

} // namespace I18n
} // namespace Corvane

#endif
