// SPDX-License-Identifier: MIT
#include "deviceiconprovider.h"

#include <QtCore/QUrl>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtGui/QPalette>

// The Pixmap type makes the QML engine ask through requestPixmap(), in the GUI thread, where
// pixmaps have to be made.
DeviceIconProvider::DeviceIconProvider()
    : QQuickImageProvider(QQuickImageProvider::Pixmap)
{
}

QPixmap DeviceIconProvider::requestPixmap(const QString &id, QSize *size,
                                          const QSize &requestedSize)
{
    // A request without a size arrives as an invalid QSize and gets 32 by 32.
    const QSize wanted = requestedSize.isValid() ? requestedSize : QSize(32, 32);
    if (size)
        *size = wanted;
    // The id comes as written in the URL, its separator percent-encoded.
    const QString text = QUrl::fromPercentEncoding(id.toUtf8());
    // With "drive-harddisk,drive|D" the theme is asked for drive-harddisk, then drive, and D is
    // left for the tile.
    const QString names = text.section(QLatin1Char('|'), 0, 0);
    for (const QString &name : names.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QIcon icon = QIcon::fromTheme(name);
        if (!icon.isNull())
            return icon.pixmap(wanted);
    }
    // No theme icon: a tile in the palette's colours with the kind's letter.
    QPixmap tile(wanted);
    // A new pixmap's content is undefined, so the corners outside the rounded rectangle must be
    // cleared first.
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette palette = QGuiApplication::palette();
    painter.setBrush(palette.color(QPalette::Mid));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(tile.rect()).adjusted(1, 1, -1, -1), wanted.width() / 6.0,
                            wanted.height() / 6.0);
    QFont font = painter.font();
    font.setBold(true);
    // Half the tile's height, 16 pixels for a 32 pixel tile, but never below 6.
    font.setPixelSize(qMax(6, wanted.height() / 2));
    painter.setFont(font);
    painter.setPen(palette.color(QPalette::Light));
    painter.drawText(tile.rect(), Qt::AlignCenter, text.section(QLatin1Char('|'), 1, 1).left(1));
    return tile;
}
