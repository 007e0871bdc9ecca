#ifndef CORVANE_HW_MACHINERULES_H
#define CORVANE_HW_MACHINERULES_H

#include <QtCore/QList>
#include <QtCore/QStringList>

// What the library makes of the keys of a machine file: which interface reads a key, how it
// converts the text, and which texts its name tables accept.
namespace MachineRules {

enum class Kind {
    Text,
    Boolean,
    Int,
    LongLong,
    ULongLong,
    Double,
    DateTime,
    Name,       // one text of a table
    NameList,   // comma list of table texts, split as written
    SimplifiedNameList, // the same after blanks are simplified
    IntList,    // comma list of decimal integers, simplified first
    Technology, // an integer that must be a Battery::Technology value
};

struct KeyRule
{
    QString interfaceName; // the interface type that reads the key
    QString key;
    Kind kind;
    QString what;          // "bus", "drive type": for messages
    QStringList names;     // accepted texts of Name and list kinds
    QString fallback;      // what any other text of a Name reads as
};

// The keys read per interface type, in the library's table order.
const QList<KeyRule> &keyRules();

} // namespace MachineRules

#endif
