// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKEMACHINEFORMAT_H
#define CORVANE_BACKENDS_FAKE_FAKEMACHINEFORMAT_H

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

class QXmlStreamWriter;

namespace Corvane {
namespace Backends {
namespace Fake {

// The forms of a machine file beyond <property key="KEY">TEXT</property>, shared by the
// reader, the checker and the writers of machine files:
//
//   <property raw="NAME">       a raw property: what GenericInterface shows under NAME, kept
//                               apart from the keys, which no interface reads
//   encoding="escaped"          the text (or each item's) holds \\ for a backslash and \uXXXX
//                               for any UTF-16 unit, so that control characters, a carriage
//                               return, text of white space alone and unpaired surrogates
//                               (bytes that are not UTF-8) survive the file
//   form="list"                 the value is the list of the <item> children's texts, taken
//                               as they are: items may hold commas, blanks, or be none at all
//   <device plugged="false">    a device that the machine knows but that starts unplugged
//
// Files without them read exactly as before.
class FakeMachineFormat
{
public:
    static QLatin1String keyAttribute() { return QLatin1String("key"); }
    static QLatin1String rawAttribute() { return QLatin1String("raw"); }
    static QLatin1String encodingAttribute() { return QLatin1String("encoding"); }
    static QLatin1String escapedEncoding() { return QLatin1String("escaped"); }
    static QLatin1String formAttribute() { return QLatin1String("form"); }
    static QLatin1String listForm() { return QLatin1String("list"); }
    static QLatin1String itemElement() { return QLatin1String("item"); }
    static QLatin1String pluggedAttribute() { return QLatin1String("plugged"); }

    // Whether text read back from element text is text itself: no character that XML cannot
    // carry or that its reader changes (a carriage return), and not white space alone.
    static bool isPlainText(QStringView text);
    // Whether text can stand in an attribute (which carries tabs, line ends and carriage
    // returns as character references, but no other control character).
    static bool isAttributeText(QStringView text);
    // text in the escaped encoding: backslashes doubled, and \uXXXX for each unit that element
    // text cannot carry as it is (also the first one of text of white space alone).
    static QString escape(QStringView text);
    // The text that escaped text stands for. A backslash that begins neither \\ nor \uXXXX
    // stays as it is; *firstBad, when given, is its position (or -1 when there is none).
    static QString unescape(QStringView text, qsizetype *firstBad = nullptr);

    // Writes value (a QString, or a QStringList in the list form) as a property element named
    // name, in the key or the raw namespace, escaped where plain text would not read back.
    static void writeProperty(QXmlStreamWriter &writer, const QString &name,
                              const QVariant &value, bool raw);
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
