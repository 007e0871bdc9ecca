// SPDX-License-Identifier: MIT
#include "recordanonymizer.h"

#include "devicedescription.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <algorithm>

namespace {

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber();
}

bool keyNames(const QString &key, const char *exact, const char *part)
{
    return key == QLatin1String(exact) || key.contains(QLatin1String(part), Qt::CaseInsensitive);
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

// udev's escaping of a label in its ..._ENC properties: \xNN for every byte but ASCII
// letters, digits and "#+-.:=@_".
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

// The home directory that holds path: /home/NAME, /media/NAME or /run/media/NAME (where
// desktops mount a user's media: /media/NAME/LABEL), or /root; empty when path lies below none.
QString homeOf(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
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
    case Host:
        return QStringLiteral("host%1").arg(number);
    case Mount:
        return QStringLiteral("mount%1").arg(number);
    case Home:
        return QStringLiteral("user%1").arg(number);
    }
    return QString();
}

void RecordAnonymizer::add(Kind kind, const QString &text)
{
    if (text.trimmed().isEmpty() || m_exact.contains(text))
        return;
    if (kind == Label && m_labels.contains(text.toLower())) {
        m_exact.insert(text, m_labels.value(text.toLower()));
        return;
    }
    const QString standIn = standInFor(kind, text);
    m_exact.insert(text, standIn);
    if (kind == Label)
        m_labels.insert(text.toLower(), standIn);
    m_secrets.append({text, standIn, kind});
}

void RecordAnonymizer::addMount(const QString &mountPoint)
{
    const QString home = homeOf(mountPoint);
    if (home.isEmpty() || m_exact.contains(mountPoint))
        return;
    QString homeStandIn = m_users.value(home);
    if (homeStandIn.isNull()) {
        homeStandIn = home == QLatin1String("/root")
                ? home
                : home.section(QLatin1Char('/'), 0, -2) + QLatin1Char('/')
                        + standInFor(Home, home);
        m_users.insert(home, homeStandIn);
        if (homeStandIn != home)
            m_secrets.append({home, homeStandIn, Home});
    }
    if (mountPoint.size() > home.size() + 1) {
        const QString standIn = homeStandIn + QLatin1Char('/') + standInFor(Mount, mountPoint);
        m_exact.insert(mountPoint, standIn);
        m_secrets.append({mountPoint, standIn, Mount});
    }
}

RecordAnonymizer::KeyKind RecordAnonymizer::kindOfKey(const QString &key)
{
    if (keyNames(key, "serial", "SERIAL") || key.startsWith(QLatin1String("ID_WWN")))
        return SerialKey;
    if (keyNames(key, "uuid", "UUID"))
        return UuidKey;
    if (keyNames(key, "label", "LABEL"))
        return LabelKey;
    if (key == QLatin1String("mountPoint") || key == QLatin1String("mountpoint"))
        return MountKey;
    if (key == QLatin1String("url"))
        return UrlKey;
    if (key == QLatin1String("name"))
        return NameKey;
    return OtherKey;
}

void RecordAnonymizer::collect(const QString &udi, const QMap<QString, QString> &keys)
{
    Q_UNUSED(udi);
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        const QString &key = it.key();
        const QString &value = it.value();
        const KeyKind kind = kindOfKey(key);
        if (kind == SerialKey) {
            add(Serial, value);
        } else if (kind == UuidKey) {
            add(Uuid, value);
        } else if (kind == LabelKey) {
            if (key.endsWith(QLatin1String("_ENC")))
                m_encodedLabels.append(value);
            else
                add(Label, value);
        } else if (kind == MountKey) {
            addMount(value);
        } else if (kind == UrlKey) {
            const QString host = QUrl(value, QUrl::TolerantMode).host();
            add(Host, host);
            // The host's own name without its domain is how people and products call it
            // ("archive on fileserver"): it gets the same stand-in.
            static const QRegularExpression letter(QStringLiteral("[A-Za-z]"));
            const QString name = host.section(QLatin1Char('.'), 0, 0);
            if (name != host && name.size() >= 3 && name.contains(letter)
                && !m_exact.contains(name) && m_exact.contains(host)) {
                m_exact.insert(name, m_exact.value(host));
                m_secrets.append({name, m_exact.value(host), Host});
            }
        }
    }
    // An escaped label takes the stand-in of the label it spells.
    for (const QString &encoded : std::as_const(m_encodedLabels)) {
        const QString label = udevDecoded(encoded);
        if (m_exact.contains(label))
            m_exact.insert(encoded, m_exact.value(label));
        else
            add(Label, encoded);
    }
    m_encodedLabels.clear();
    sortSecrets();
}

void RecordAnonymizer::sortSecrets()
{
    std::stable_sort(m_secrets.begin(), m_secrets.end(), [](const Secret &a, const Secret &b) {
        return a.text.size() > b.text.size();
    });
}

QString RecordAnonymizer::apply(const QString &key, const QString &text) const
{
    // A whole value is replaced under the keys that hold secrets, and a product named after
    // a label; elsewhere a value equal to a secret ("0", "data") is likely something else.
    const KeyKind kind = kindOfKey(key);
    if (kind != OtherKey && kind != NameKey) {
        const auto exact = m_exact.constFind(text);
        if (exact != m_exact.cend())
            return exact.value();
    }
    if (kind == LabelKey || kind == NameKey) {
        const auto label = m_labels.constFind(text.toLower());
        if (label != m_labels.cend() && !text.isEmpty())
            return label.value();
    }

    const QString fakeRoot = DeviceDescription::fakeRoot();
    const bool isUdi = text.startsWith(fakeRoot);
    QString result = text;
    for (const Secret &secret : m_secrets) {
        switch (secret.kind) {
        case Mount:
        case Home:
            result = replacePath(result, secret.text, secret.standIn);
            break;
        case Serial:
        case Uuid:
            // A secret of digits alone could be any number of the file.
            if (secret.text.size() >= 4
                && std::any_of(secret.text.cbegin(), secret.text.cend(),
                               [](QChar c) { return !c.isDigit(); }))
                result = replaceWords(result, secret.text, secret.standIn);
            break;
        case Host:
            if (secret.text.size() >= 3)
                result = replaceWords(result, secret.text, secret.standIn);
            break;
        case Label:
            // A label stands in a UDI as part of a name (volume_label_USBSTICK) and in a path
            // as a folder below the first (/media/USBSTICK); /home stays /home.
            if (isUdi) {
                if (secret.text.size() >= 3)
                    result = fakeRoot
                            + replaceWords(result.mid(fakeRoot.size()), secret.text,
                                           secret.standIn);
            } else if (result.startsWith(QLatin1Char('/'))) {
                QStringList parts = result.split(QLatin1Char('/'));
                for (int i = 2; i < parts.size(); ++i) {
                    if (parts.at(i) == secret.text)
                        parts[i] = secret.standIn;
                }
                result = parts.join(QLatin1Char('/'));
            }
            break;
        }
    }
    return result;
}
