// SPDX-License-Identifier: MIT
#include "fakemachineformat.h"

#include <QtCore/QXmlStreamWriter>

#include <algorithm>

namespace Corvane {
namespace Backends {
namespace Fake {

namespace {

// The units of text that XML 1.0 cannot carry, as text or in an attribute: the control
// characters but tab, line feed and carriage return, the two non-characters U+FFFE and
// U+FFFF, and a surrogate that is not one half of a pair.
bool isForbidden(QStringView text, qsizetype at)
{
    // Works on UTF-16 units, so a character beyond U+FFFF is judged in two halves. at must be a
    // valid index into text.
    const char16_t unit = text.at(at).unicode();
    if (unit < 0x20)
        return unit != u'\t' && unit != u'\n' && unit != u'\r';
    if (unit == 0xfffe || unit == 0xffff)
        return true;
    // A half is judged by its neighbour: in D83D DE00 both units pass, while D83D at the end of
    // the text or before a letter is forbidden.
    if (QChar::isHighSurrogate(unit))
        return at + 1 >= text.size() || !text.at(at + 1).isLowSurrogate();
    if (QChar::isLowSurrogate(unit))
        return at == 0 || !text.at(at - 1).isHighSurrogate();
    return false;
}

// Whether element text cannot hold the unit as it is: the reader turns a carriage return
// into a line feed.
bool needsEscape(QStringView text, qsizetype at)
{
    return text.at(at) == QLatin1Char('\r') || isForbidden(text, at);
}

// Empty text gives false, so an empty value still counts as plain and needs no encoding.
bool isWhiteSpaceOnly(QStringView text)
{
    return !text.isEmpty() && text.trimmed().isEmpty();
}

// Accepts both cases although appendUnitEscape() writes capitals only, so escapes typed by hand
// work too. Digits of other scripts give -1.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

void appendUnitEscape(QString &out, char16_t unit)
{
    static const char digits[] = "0123456789ABCDEF";
    out += QLatin1String("\\u");
    for (int shift = 12; shift >= 0; shift -= 4)
        out += QLatin1Char(digits[(unit >> shift) & 0xf]);
}

} // namespace

// A backslash is allowed: without the encoding attribute it stands for itself.
bool FakeMachineFormat::isPlainText(QStringView text)
{
    if (isWhiteSpaceOnly(text))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (needsEscape(text, i))
            return false;
    }
    return true;
}

bool FakeMachineFormat::isAttributeText(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isForbidden(text, i))
            return false;
    }
    return true;
}

QString FakeMachineFormat::escape(QStringView text)
{
    QString out;
    out.reserve(text.size() + 8);
    const bool blank = isWhiteSpaceOnly(text);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (needsEscape(text, i) || (blank && i == 0))
            appendUnitEscape(out, c.unicode());
        else
            out += c;
    }
    return out;
}

QString FakeMachineFormat::unescape(QStringView text, qsizetype *firstBad)
{
    if (firstBad)
        *firstBad = -1;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\\')) {
            out += c;
            ++i;
            continue;
        }
        // Six units are needed, so i + 5 must still be an index. Skipping five here and one in the
        // loop header moves past the whole escape.
        if (i + 5 < text.size() && text.at(i + 1) == QLatin1Char('u')) {
            int unit = 0;
            bool ok = true;
            for (qsizetype j = i + 2; j < i + 6 && ok; ++j) {
                const int digit = hexValue(text.at(j));
                ok = digit >= 0;
                unit = unit * 16 + digit;
            }
            if (ok) {
                out += QChar(char16_t(unit));
                i += 5;
                continue;
            }
        }
        // Keeps the first position only, counted in the input. The stray backslash is copied and
        // reading goes on, so a\qb comes back unchanged with firstBad 1.
        if (firstBad && *firstBad < 0)
            *firstBad = i;
        out += c;
    }
    return out;
}

void FakeMachineFormat::writeProperty(QXmlStreamWriter &writer, const QString &name,
                                      const QVariant &value, bool raw)
{
    const bool list = value.metaType().id() == QMetaType::QStringList;
    const QStringList items = list ? value.toStringList() : QStringList{value.toString()};
    // One item that is not plain switches the encoding for the whole property, because the
    // attribute applies to all items; backslashes in the other items are then doubled as well.
    const bool plain = std::all_of(items.cbegin(), items.cend(),
                                   [](const QString &item) { return isPlainText(item); });
    // An empty element is closed by the writer itself, though attributes may still follow. That is
    // why the early return below skips writeEndElement(). A list holding one empty string does
    // write an item and so stays distinct from an empty list.
    if (list && items.isEmpty())
        writer.writeEmptyElement(QStringLiteral("property"));
    else
        writer.writeStartElement(QStringLiteral("property"));
    writer.writeAttribute(raw ? rawAttribute() : keyAttribute(), name);
    if (!plain)
        writer.writeAttribute(encodingAttribute(), escapedEncoding());
    if (list)
        writer.writeAttribute(formAttribute(), listForm());
    if (list && items.isEmpty())
        return;
    for (const QString &item : items) {
        if (list)
            writer.writeStartElement(itemElement());
        writer.writeCharacters(plain ? item : escape(item));
        if (list)
            writer.writeEndElement();
    }
    writer.writeEndElement();
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
