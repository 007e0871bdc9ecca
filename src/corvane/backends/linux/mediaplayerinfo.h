// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_LINUX_MEDIAPLAYERINFO_H
#define CORVANE_BACKENDS_LINUX_MEDIAPLAYERINFO_H

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace Corvane {
namespace Backends {
namespace Linux {

// What a media-player-info file (NAME.mpi, an INI text) says about a player.
struct MediaPlayerInfo
{
    QString vendor;
    QString product;
    // [Device] AccessProtocol, split at ';' ("storage;ipod").
    QStringList accessProtocols;
    // [Device] Drivers when the file names any, split at ';'.
    QStringList drivers;
};

MediaPlayerInfo parseMediaPlayerInfo(const QByteArray &text);

// Whether name can be used as the NAME of NAME.mpi: letters, digits, '_', '-' and '.', not
// starting with '.', so that a udev property can never point outside the directory.
bool isMediaPlayerInfoName(const QString &name);

} // namespace Linux
} // namespace Backends
} // namespace Corvane

#endif
