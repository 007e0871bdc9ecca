// SPDX-License-Identifier: MIT
#ifndef CORVANE_HW_FRAGMENTCHECK_H
#define CORVANE_HW_FRAGMENTCHECK_H

#include <QtCore/QStringList>

// What `check` would report for the <device> elements of fragment, were they part of a machine
// that already holds the devices knownUdis (so that a parent among them is not a problem).
// One message a problem, "fragment:LINE:COLUMN: text", with the fragment's own positions.
QStringList checkFragment(const QString &fragment, const QStringList &knownUdis);

#endif
