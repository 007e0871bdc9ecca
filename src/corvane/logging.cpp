// SPDX-License-Identifier: MIT
#include "logging_p.h"

namespace Corvane {
// Defines the library's logging categories, with QtInfoMsg as the lowest level enabled by default.
Q_LOGGING_CATEGORY(lcFake, "corvane.fake", QtInfoMsg)
Q_LOGGING_CATEGORY(lcQuery, "corvane.query", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLinux, "corvane.linux", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDBus, "corvane.dbus", QtInfoMsg)
} // namespace Corvane
