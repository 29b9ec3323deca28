#ifndef READCORE_QTREADER_COMMON_SRC_SERVICE_JSONSERVICE_H
#define READCORE_QTREADER_COMMON_SRC_SERVICE_JSONSERVICE_H

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

// Typed access to one parsed JSON document (a server reply, a mind-map file). Made on the stack where needed.
// "The object" below is the document's top-level object; every getter gives its default when the document is not
// an object, the key is missing or the value has another type.
// Thread-safety: one object per thread.
class JsonService : public QObject
{
    Q_OBJECT
public:
    explicit JsonService(QObject* parent = nullptr);

    // Replaces the document by the parse of `bytes`; true when there was no parse error and the document is not
    // null (a top-level array counts as success).
    bool parse(const QByteArray& bytes);

    // The key's value when it is a JSON boolean; else false.
    bool getBool(const QString& key) const;
    // The key's value when it is a JSON number: whole numbers in int range as they are, any other number 0;
    // -1 when the key is missing or the value is not a number.
    int getInt(const QString& key) const;
    // The key's value when it is a JSON string; else the empty text.
    QString getString(const QString& key) const;
    // The key's value when it is an object; else an empty object.
    QJsonObject getObject(const QString& key) const;
    // The key's value; undefined when missing.
    QJsonValue getValue(const QString& key) const;
    // True when the key's value is an object.
    bool isObject(const QString& key) const;
    // The document's object; empty when the document is not an object.
    QJsonObject object() const;

    // `object` in the indented JSON format, read as UTF-8.
    static QString toJsonString(const QJsonObject& object);

    // `text` as the content of a JSON string: '"' and '\' escaped, control characters as \b \f \n \r \t or \u00XX;
    // everything else as it stands.
    static QString escapeJsonText(const QString& text);

private:
    QJsonDocument m_document;
};

#endif // READCORE_QTREADER_COMMON_SRC_SERVICE_JSONSERVICE_H
