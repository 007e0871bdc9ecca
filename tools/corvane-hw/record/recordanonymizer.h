// SPDX-License-Identifier: MIT
#ifndef CORVANE_HW_RECORDANONYMIZER_H
#define CORVANE_HW_RECORDANONYMIZER_H

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

// Replaces what identifies a machine or its owner in a recording with stable stand-ins, by
// what a value is rather than by where it stands: serial numbers (and WWNs), UUIDs, volume
// labels, partition names, the host and share names of network shares, the names of users
// whose home directories hold mount points, and the mount points below those directories.
// Each secret is collected from the key that says what it is (a label from a label key, a
// share from a share's URL); apply() then replaces it, with the same stand-in, in every value
// that holds it in any of its forms: as written, in udev's \xNN escaping (DEVLINKS'
// /dev/disk/by-label/USB\x20STICK), with blanks as '_' (ID_FS_LABEL), percent-encoded (a
// URL), and for UUIDs in either case and without dashes.
class RecordAnonymizer
{
public:
    // Takes the secrets from the keys of a device (the keys of the fake and the raw properties
    // alike).
    void collect(const QString &udi, const QMap<QString, QString> &keys);
    // Prepares apply() once every device is collected.
    void finish();
    // text as a value of key; a UDI is applied with an empty key.
    QString apply(const QString &key, const QString &text) const;

private:
    enum Kind { Serial, Uuid, Label, PartitionName, Host, Share, User, Mount };
    enum KeyKind {
        SerialKey,
        UuidKey,
        LabelKey,
        PartitionNameKey,
        MountKey,
        UrlKey,
        NameKey,
        OtherKey
    };
    static KeyKind kindOfKey(const QString &key);
    struct Secret
    {
        QString text;
        QString standIn;
        Kind kind;
    };

    void add(Kind kind, const QString &text);
    void addMount(const QString &mountPoint);
    void addUrl(const QString &url);
    QString standInFor(Kind kind, const QString &text);

    // The secrets as collected, one stand-in each.
    QList<Secret> m_secrets;
    // Each form of each secret with the stand-in's form, longest first (made by finish()).
    QList<Secret> m_forms;
    QHash<QString, QString> m_exact;  // whole values, every form
    // Stand-ins of labels and partition names ("l" and the folded label) and of UUIDs ("u"
    // and the folded UUID).
    QHash<QString, QString> m_folded;
    QHash<QString, QString> m_users;  // user name -> stand-in
    QMap<Kind, int> m_counts;
};

#endif
