/*
 * Holds one parsed document and reads typed values from its top-level object. Every getter goes
 * through getValue(), which gives undefined when the document is no object, so each later type
 * check falls to its default. The static helpers format and escape text and never read the stored
 * document.
 */
#include "qtreader/common/src/service/JsonService.h"

#include <cmath>
#include <limits>

#include <QJsonParseError>

JsonService::JsonService(QObject* parent)
    : QObject(parent)
{ }

bool JsonService::parse(const QByteArray& bytes)
{
    QJsonParseError error;
    // The stored document is replaced even when parsing fails, so a failed parse also drops
    // whatever an earlier parse left.
    m_document = QJsonDocument::fromJson(bytes, &error);
    return error.error == QJsonParseError::NoError && !m_document.isNull();
}

bool JsonService::getBool(const QString& key) const
{
    const QJsonValue value = getValue(key);
    // A missing key, or a value that is not a boolean, gives false, just as a stored false does.
    return value.isBool() && value.toBool();
}

int JsonService::getInt(const QString& key) const
{
    const QJsonValue value = getValue(key);
    if (!value.isDouble()) {
        return -1;
    }
    // Checked here rather than by QJsonValue::toInt, whose cast of an out-of-range number is undefined.
    const double number = value.toDouble();
    // For example, 3.0 gives 3, 2.5 gives 0 because trunc(2.5) is 2, and 3e9 lies beyond int range
    // and gives 0.
    if (std::trunc(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max()) {
        return 0;
    }
    return static_cast<int>(number);
}

QString JsonService::getString(const QString& key) const
{
    return getValue(key).toString();
}

QJsonObject JsonService::getObject(const QString& key) const
{
    return getValue(key).toObject();
}

QJsonValue JsonService::getValue(const QString& key) const
{
    if (!m_document.isObject()) {
        return QJsonValue(QJsonValue::Undefined);
    }
    return m_document.object().value(key);
}

bool JsonService::isObject(const QString& key) const
{
    return getValue(key).isObject();
}

QJsonObject JsonService::object() const
{
    return m_document.object();
}

QString JsonService::toJsonString(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

QString JsonService::escapeJsonText(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    // Iterates UTF-16 code units, so a character outside the basic plane passes through unchanged
    // as its two surrogates.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            escaped += QStringLiteral("\\\"");
            break;
        case '\\':
            escaped += QStringLiteral("\\\\");
            break;
        case '\b':
            escaped += QStringLiteral("\\b");
            break;
        case '\f':
            escaped += QStringLiteral("\\f");
            break;
        case '\n':
            escaped += QStringLiteral("\\n");
            break;
        case '\r':
            escaped += QStringLiteral("\\r");
            break;
        case '\t':
            escaped += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20) {
                escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            } else {
                escaped += c;
            }
        }
    }
    return escaped;
}
