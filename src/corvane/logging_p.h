// SPDX-License-Identifier: MIT
#ifndef CORVANE_LOGGING_P_H
#define CORVANE_LOGGING_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Corvane API. It may change without notice.
//

#include <QtCore/QLoggingCategory>

// The library's logging categories. Each one shows warnings and information by default and
// debug messages only when asked for (QT_LOGGING_RULES="corvane.fake.debug=true"); a user
// silences one with "corvane.fake=false", all of them with "corvane.*=false".
namespace Corvane {
Q_DECLARE_LOGGING_CATEGORY(lcFake)  // "corvane.fake": the machine file, the control socket
Q_DECLARE_LOGGING_CATEGORY(lcQuery) // "corvane.query": the predicate parser
Q_DECLARE_LOGGING_CATEGORY(lcLinux) // "corvane.linux": udev, sysfs and the mount table
Q_DECLARE_LOGGING_CATEGORY(lcDBus)  // "corvane.dbus": the disk and power services
} // namespace Corvane

#endif
