// SPDX-License-Identifier: MIT
#include "recordanonymizer.h"

#include "devicedescription.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <algorithm>

namespace {

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber();
}

bool keyNames(const QString &key, std::initializer_list<const char *> parts)
{
    return std::any_of(parts.begin(), parts.end(), [&](const char *part) {
        return key.contains(QLatin1String(part), Qt::CaseInsensitive);
    });
}

// Replaces each occurrence of secret that stands as a word of its own: no letter or digit
// right before or after it.
QString replaceWords(QString text, const QString &secret, const QString &standIn)
{
    qsizetype from = 0;
    while ((from = text.indexOf(secret, from)) >= 0) {
        const qsizetype end = from + secret.size();
        if ((from == 0 || !isWordCharacter(text.at(from - 1)))
            && (end == text.size() || !isWordCharacter(text.at(end)))) {
            text.replace(from, secret.size(), standIn);
            from += standIn.size();
        } else {
            ++from;
        }
    }
    return text;
}

bool endsSegment(const QString &text, qsizetype at)
{
    return at == text.size() || text.at(at) == QLatin1Char('/') || text.at(at).isSpace();
}

bool startsSegment(const QString &text, qsizetype at)
{
    return at == 0 || text.at(at - 1) == QLatin1Char('/') || text.at(at - 1).isSpace();
}

// Replaces each occurrence of secret that is a whole segment of a path, in a path or in a list
// of paths (DEVLINKS): between slashes, blanks and the ends, with a slash on one side at least.
// The first folder of an absolute path stays: a label "home" leaves /home alone.
QString replaceSegments(QString text, const QString &secret, const QString &standIn)
{
    qsizetype from = 0;
    while ((from = text.indexOf(secret, from)) >= 0) {
        const qsizetype end = from + secret.size();
        const bool slash = (from > 0 && text.at(from - 1) == QLatin1Char('/'))
                || (end < text.size() && text.at(end) == QLatin1Char('/'));
        const bool topFolder = from > 0 && text.at(from - 1) == QLatin1Char('/')
                && (from == 1 || text.at(from - 2).isSpace());
        if (slash && !topFolder && startsSegment(text, from) && endsSegment(text, end)) {
            text.replace(from, secret.size(), standIn);
            from += standIn.size();
        } else {
            ++from;
        }
    }
    return text;
}

// Replaces each occurrence of the path prefix that ends a path or is followed by '/'.
QString replacePath(QString text, const QString &prefix, const QString &standIn)
{
    qsizetype from = 0;
    while ((from = text.indexOf(prefix, from)) >= 0) {
        const qsizetype end = from + prefix.size();
        if (end == text.size() || text.at(end) == QLatin1Char('/')) {
            text.replace(from, prefix.size(), standIn);
            from += standIn.size();
        } else {
            ++from;
        }
    }
    return text;
}

// udev's escaping in its ..._ENC properties and in the names of links: \xNN for each ASCII
// character but letters, digits and "#+-.:=@_"; other characters stay as they are.
QString udevEncoded(const QString &text)
{
    static const QLatin1String kept("#+-.:=@_");
    QString out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || (u < 0x80 && (QChar::isLetterOrNumber(u) || kept.contains(c))))
            out += c;
        else
            out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
    }
    return out;
}

QString udevDecoded(const QString &text)
{
    QByteArray bytes;
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8.at(i) == '\\' && i + 3 < utf8.size() && utf8.at(i + 1) == 'x') {
            bool ok = false;
            const int value = utf8.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                bytes.append(char(value));
                i += 3;
                continue;
            }
        }
        bytes.append(utf8.at(i));
    }
    return QString::fromUtf8(bytes);
}

// udev's plain form of a label (ID_FS_LABEL): white space as '_'.
QString udevSafe(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c.isSpace())
            c = QLatin1Char('_');
    }
    return out;
}

// The form in which the labels of one volume agree, whichever key they come from.
QString foldedLabel(const QString &text)
{
    return udevSafe(udevDecoded(text)).toCaseFolded();
}

// The form in which the writings of one UUID agree: udev's in capitals, a facade's in small
// letters, with or without dashes.
QString foldedUuid(const QString &text)
{
    return QString(text).remove(QLatin1Char('-')).toLower();
}

// The home directory that holds path: /home/NAME, /media/NAME or /run/media/NAME (where
// desktops mount a user's media: /media/NAME/LABEL), or /root; empty when path lies below none.
QString homeOf(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!path.startsWith(QLatin1Char('/')))
        return QString();
    if (parts.size() >= 2 && parts.at(0) == QLatin1String("home"))
        return QStringLiteral("/home/") + parts.at(1);
    if (parts.size() >= 3 && parts.at(0) == QLatin1String("run")
        && parts.at(1) == QLatin1String("media"))
        return QStringLiteral("/run/media/") + parts.at(2);
    if (parts.size() >= 3 && parts.at(0) == QLatin1String("media"))
        return QStringLiteral("/media/") + parts.at(1);
    if (parts.size() >= 2 && parts.at(0) == QLatin1String("root"))
        return QStringLiteral("/root");
    return QString();
}

bool onlyDigits(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
}

} // namespace

QString RecordAnonymizer::standInFor(Kind kind, const QString &text)
{
    const int number = ++m_counts[kind];
    switch (kind) {
    case Serial:
        return QStringLiteral("SERIAL%1").arg(number, 4, 10, QLatin1Char('0'));
    case Uuid: {
        // A stand-in of the same shape, so that code parsing UUIDs still sees one.
        static const QRegularExpression full(QStringLiteral(
                "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
        if (full.match(text).hasMatch())
            return QStringLiteral("00000000-0000-4000-8000-%1").arg(number, 12, 10, QLatin1Char('0'));
        return QStringLiteral("UUID%1").arg(number, 4, 10, QLatin1Char('0'));
    }
    case Label:
        return QStringLiteral("LABEL%1").arg(number);
    case PartitionName:
        return QStringLiteral("PARTITION%1").arg(number);
    case Host:
        return QStringLiteral("host%1").arg(number);
    case Share:
        return QStringLiteral("share%1").arg(number);
    case User:
        return QStringLiteral("user%1").arg(number);
    case Mount:
        return QStringLiteral("mount%1").arg(number);
    }
    return QString();
}

void RecordAnonymizer::add(Kind kind, const QString &text)
{
    if (text.trimmed().isEmpty() || m_exact.contains(text))
        return;
    // The labels of one volume (as written, udev's plain and escaped forms) share a stand-in,
    // and so do the labels that differ in case only; so do the writings of one UUID.
    const bool folds = kind == Label || kind == PartitionName || kind == Uuid;
    const QString folded = kind == Uuid ? QLatin1Char('u') + foldedUuid(text)
                                        : QLatin1Char('l') + foldedLabel(text);
    if (folds && m_folded.contains(folded)) {
        m_exact.insert(text, m_folded.value(folded));
        m_secrets.append({text, m_folded.value(folded), kind});
        return;
    }
    const QString standIn = standInFor(kind, text);
    m_exact.insert(text, standIn);
    if (folds)
        m_folded.insert(folded, standIn);
    m_secrets.append({text, standIn, kind});
}

void RecordAnonymizer::addMount(const QString &mountPoint)
{
    const QString home = homeOf(mountPoint);
    if (home.isEmpty() || m_exact.contains(mountPoint))
        return;
    QString homeStandIn = home;
    if (home != QLatin1String("/root")) {
        const QString user = home.section(QLatin1Char('/'), -1);
        QString standIn = m_users.value(user);
        if (standIn.isNull()) {
            standIn = standInFor(User, user);
            m_users.insert(user, standIn);
            m_secrets.append({user, standIn, User});
            if (!m_exact.contains(user))
                m_exact.insert(user, standIn);
        }
        homeStandIn = home.section(QLatin1Char('/'), 0, -2) + QLatin1Char('/') + standIn;
    }
    if (mountPoint.size() > home.size() + 1) {
        const QString standIn = homeStandIn + QLatin1Char('/') + standInFor(Mount, mountPoint);
        m_exact.insert(mountPoint, standIn);
        m_secrets.append({mountPoint, standIn, Mount});
    }
}

void RecordAnonymizer::addUrl(const QString &text)
{
    const QUrl url(text, QUrl::TolerantMode);
    const QString host = url.host();
    add(Host, host);
    // The host's own name without its domain is how people and products call it
    // ("archive on fileserver"): it gets the same stand-in.
    static const QRegularExpression letter(QStringLiteral("[A-Za-z]"));
    const QString name = host.section(QLatin1Char('.'), 0, 0);
    if (name != host && name.size() >= 3 && name.contains(letter) && !m_exact.contains(name)
        && m_exact.contains(host)) {
        m_exact.insert(name, m_exact.value(host));
        m_secrets.append({name, m_exact.value(host), Host});
    }
    // The share: a Windows share is the first folder of the path, and a share is named after
    // the last one (as the Linux backend names a share's product).
    const QStringList folders = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (folders.isEmpty())
        return;
    if (url.scheme() == QLatin1String("smb") || url.scheme() == QLatin1String("cifs"))
        add(Share, folders.constFirst());
    add(Share, folders.constLast());
}

RecordAnonymizer::KeyKind RecordAnonymizer::kindOfKey(const QString &key)
{
    if (keyNames(key, {"serial", "wwn", "wwid"}))
        return SerialKey;
    if (keyNames(key, {"uuid"}))
        return UuidKey;
    if (key == QLatin1String("ID_PART_ENTRY_NAME") || key == QLatin1String("PARTNAME"))
        return PartitionNameKey;
    if (keyNames(key, {"label"}))
        return LabelKey;
    if (key == QLatin1String("mountPoint") || key == QLatin1String("mountpoint"))
        return MountKey;
    if (key == QLatin1String("url"))
        return UrlKey;
    if (key == QLatin1String("name") || key == QLatin1String("description"))
        return NameKey;
    return OtherKey;
}

void RecordAnonymizer::collect(const QString &udi, const QMap<QString, QString> &keys)
{
    Q_UNUSED(udi);
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        const QString &value = it.value();
        switch (kindOfKey(it.key())) {
        case SerialKey:
            add(Serial, value);
            break;
        case UuidKey:
            add(Uuid, value);
            break;
        case LabelKey:
            // An escaped label ("ID_FS_LABEL_ENC") is collected as the label it spells.
            add(Label, it.key().endsWith(QLatin1String("_ENC")) ? udevDecoded(value) : value);
            break;
        case PartitionNameKey:
            add(PartitionName, udevDecoded(value));
            break;
        case MountKey:
            addMount(value);
            break;
        case UrlKey:
            addUrl(value);
            break;
        case NameKey:
        case OtherKey:
            break;
        }
    }
}

void RecordAnonymizer::finish()
{
    m_forms.clear();
    QSet<QString> known;
    for (const Secret &secret : std::as_const(m_secrets)) {
        QList<std::pair<QString, QString>> forms = {{secret.text, secret.standIn}};
        if (secret.kind == Uuid) {
            // The facades and udev write UUIDs in either case, with and without dashes.
            const auto bare = [](QString text) { return text.remove(QLatin1Char('-')); };
            const QString &s = secret.standIn;
            forms += {{secret.text.toLower(), s.toLower()},
                      {secret.text.toUpper(), s.toUpper()},
                      {bare(secret.text).toLower(), bare(s).toLower()},
                      {bare(secret.text).toUpper(), bare(s).toUpper()}};
        } else if (secret.kind != Mount) {
            forms += {{udevEncoded(secret.text), secret.standIn},
                      {udevSafe(secret.text), secret.standIn},
                      {QString::fromLatin1(QUrl::toPercentEncoding(secret.text)),
                       secret.standIn}};
        }
        for (const auto &entry : std::as_const(forms)) {
            const QString &form = entry.first;
            if (form.isEmpty() || known.contains(form))
                continue;
            known.insert(form);
            m_forms.append({form, entry.second, secret.kind});
            if (!m_exact.contains(form))
                m_exact.insert(form, entry.second);
        }
    }
    std::stable_sort(m_forms.begin(), m_forms.end(), [](const Secret &a, const Secret &b) {
        return a.text.size() > b.text.size();
    });
}

QString RecordAnonymizer::apply(const QString &key, const QString &text) const
{
    // A whole value is replaced under the keys that hold secrets, and a product named after
    // a label; elsewhere a value equal to a secret ("0", "System") is likely something else.
    const KeyKind kind = kindOfKey(key);
    if (kind != OtherKey) {
        const auto exact = m_exact.constFind(text);
        if (exact != m_exact.cend())
            return exact.value();
    }
    if ((kind == LabelKey || kind == PartitionNameKey || kind == NameKey) && !text.isEmpty()) {
        const auto label = m_folded.constFind(QLatin1Char('l') + foldedLabel(text));
        if (label != m_folded.cend())
            return label.value();
    }

    // Within a value, the distinctive secrets are replaced as words wherever they stand;
    // labels, partition and share names and user names, which are often ordinary words, as
    // whole folders of paths and link lists, and as words in UDIs, products and descriptions.
    // The root of a UDI is the fake machine's, never a secret.
    const QString root = DeviceDescription::fakeRoot();
    const bool isUdi = text.startsWith(root);
    const bool wordsToo = isUdi || kind == NameKey;
    QString result = isUdi ? text.mid(root.size()) : text;
    for (const Secret &secret : m_forms) {
        switch (secret.kind) {
        case Mount:
            result = replacePath(result, secret.text, secret.standIn);
            break;
        case Serial:
        case Uuid:
            // A secret of digits alone could be any number of the file.
            if (secret.text.size() >= 4 && !onlyDigits(secret.text))
                result = replaceWords(result, secret.text, secret.standIn);
            break;
        case Host:
            if (secret.text.size() >= 3)
                result = replaceWords(result, secret.text, secret.standIn);
            break;
        case Label:
        case PartitionName:
        case Share:
        case User:
            result = replaceSegments(result, secret.text, secret.standIn);
            if (wordsToo && secret.text.size() >= 3)
                result = replaceWords(result, secret.text, secret.standIn);
            break;
        }
    }
    return isUdi ? root + result : result;
}
