// SPDX-License-Identifier: MIT
#ifndef CORVANE_HW_MACHINERECORDER_H
#define CORVANE_HW_MACHINERECORDER_H

#include <corvane/device.h>

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

// Writes the devices the library sees, from whichever backend serves them, as a machine file
// that the fake backend reads back to the same answers: identity, parent, interface list, and
// the keys each interface reads, found by asking a scratch fake device what a candidate set of
// keys answers. The raw properties of the source are kept too: as keys where the fake's keys
// leave them alone, in the raw namespace (<property raw="NAME">) where a key of the same name
// holds another value or the name is a slip of a key. Text that XML cannot carry is written
// escaped, and lists whose text would not split back as items. Devices and keys are sorted, so
// that two recordings of one machine diff well.
class MachineRecorder
{
public:
    // A value of the source that the recording cannot give back.
    struct Loss
    {
        QString udi;  // in the recording
        QString what; // "StorageDrive.size", "raw property size"
        QString why;
    };

    MachineRecorder();

    // Stand-ins for serial numbers, UUIDs, labels, mount points below home directories and
    // share host names.
    void setAnonymize(bool anonymize) { m_anonymize = anonymize; }
    // The times a drive and its medium were detected; left out by default, as they change
    // from one recording to the next.
    void setTimestamps(bool timestamps) { m_timestamps = timestamps; }

    // The machine file of devices and of their ancestors, so that every parent is recorded.
    QByteArray record(const QList<Corvane::Device> &devices);
    QList<Loss> losses() const { return m_losses; }

    // Writes a recording into the file called name (a name that is not UTF-8 included), whole
    // or not at all. False with the reason in *error.
    static bool save(const QString &name, const QByteArray &recording, QString *error);

    // The UDI a source device has in the recording (before anonymizing): the fake machine's
    // root takes the place of the source backend's root, and a backend's root device becomes
    // /computer.
    static QString recordedUdi(const QString &udi);

private:
    // The values are texts, or QStringLists written as lists of items.
    using Properties = QMap<QString, QVariant>;
    struct Recorded
    {
        Properties keys;
        Properties raw; // the raw namespace
    };

    Recorded recordDevice(Corvane::Device &device);
    void setIdentity(Corvane::Device &device, Properties &keys);
    void setPresentation(Corvane::Device &device, Properties &keys);
    void fitInterface(Corvane::Device &device, Corvane::DeviceInterface::Type type,
                      Properties &keys, bool ownKeys);
    void fitContainer(Corvane::Device &device, Properties &keys);
    void keepRaw(const QString &udi, const Properties &source, Recorded &recorded);
    void verify(Corvane::Device &device, const QString &udi, const Properties &source,
                const Recorded &recorded);
    void loss(const QString &udi, const QString &what, const QString &why);
    void anonymize(QMap<QString, Recorded> &machine);
    static QByteArray machineFile(const QMap<QString, Recorded> &machine,
                                  QList<QPair<QString, QString>> *lines);

    bool m_anonymize = false;
    bool m_timestamps = false;
    QList<Loss> m_losses;
    // The plain value of each interface key's answer, by "UDI\nkey" (UDI before anonymizing).
    QHash<QString, QVariant> m_canonical;
};

#endif
