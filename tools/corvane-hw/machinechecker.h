#ifndef CORVANE_HW_MACHINECHECKER_H
#define CORVANE_HW_MACHINECHECKER_H

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QStringList>

class QDomElement;
class QDomNode;

// Reads a machine file the way the library does and reports everything the library would
// silently ignore or misread, each with its line and column.
class MachineChecker
{
public:
    struct Problem
    {
        int line;
        int column;
        QString message;
    };

    // False when the file cannot be read at all; errorString() says why.
    bool check(const QString &fileName);
    QString errorString() const { return m_error; }
    QList<Problem> problems() const { return m_problems; }

private:
    struct Property
    {
        QString value;
        int line;
        int column;
    };
    struct DeviceEntry
    {
        QString udi;
        int line;
        int column;
        QMap<QString, Property> properties;
    };

    void report(const QDomNode &node, const QString &message);
    void report(int line, int column, const QString &message);
    // QDom places a node at the end of its start tag; the start tag's '<' is what a reader
    // looks for.
    void position(const QDomNode &node, int *line, int *column) const;

    void readDevice(const QDomElement &element);
    void reportNestedDevices(const QDomNode &parent);
    void checkDevice(const DeviceEntry &device);
    void checkInterfaces(const Property &property);
    void checkValue(const QString &key, const Property &property, int ruleIndex);

    QStringList m_lines;
    QList<DeviceEntry> m_devices;
    QMap<QString, int> m_udiIndex;
    QList<Problem> m_problems;
    QString m_error;
};

#endif
