// SPDX-License-Identifier: MIT
#ifndef DEVICEICONPROVIDER_H
#define DEVICEICONPROVIDER_H

#include <QtQuick/QQuickImageProvider>

// Icons of devices for QML, as image://deviceicon/NAME,NAME,...|LETTER: the first name that the
// icon theme has, else a drawn tile with the letter, so that every device shows an icon on a
// desktop with any theme or none.
class DeviceIconProvider : public QQuickImageProvider
{
public:
    DeviceIconProvider();

    QPixmap requestPixmap(const QString &id, QSize *size, const QSize &requestedSize) override;
};

#endif
