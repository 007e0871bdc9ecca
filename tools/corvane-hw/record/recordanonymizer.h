// SPDX-License-Identifier: MIT
#ifndef CORVANE_HW_RECORDANONYMIZER_H
#define CORVANE_HW_RECORDANONYMIZER_H

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

// Replaces what identifies a machine or its owner in a recording with stable stand-ins:
// serial numbers, UUIDs, volume labels, mount points below home directories and the host
// names of network shares. The secrets are collected from every device first; apply() then
// changes any text the same way, so that a mount point, the file path of the same storage
// and a UDI that holds either keep matching, and a label stays the same label everywhere.
class RecordAnonymizer
{
public:
    // Takes the secrets from the keys of a device (the keys of the fake and the raw udev
    // properties alike).
    void collect(const QString &udi, const QMap<QString, QString> &keys);
    // text as a value of key; a UDI is applied with an empty key.
    QString apply(const QString &key, const QString &text) const;

private:
    enum Kind { Serial, Uuid, Label, Host, Mount, Home };
    enum KeyKind { SerialKey, UuidKey, LabelKey, MountKey, UrlKey, NameKey, OtherKey };
    static KeyKind kindOfKey(const QString &key);
    struct Secret
    {
        QString text;
        QString standIn;
        Kind kind;
    };

    void add(Kind kind, const QString &text);
    void addMount(const QString &mountPoint);
    QString standInFor(Kind kind, const QString &text);
    void sortSecrets();

    QList<Secret> m_secrets;            // longest first
    QHash<QString, QString> m_exact;    // whole values
    QHash<QString, QString> m_labels;   // labels by their lower-case text
    QHash<QString, QString> m_users;    // home directory -> stand-in
    QMap<Kind, int> m_counts;
    QList<QString> m_encodedLabels;
};

#endif
