#ifndef READCORE_QTREADER_COMMON_SRC_SERVICE_MD5SERVICE_H
#define READCORE_QTREADER_COMMON_SRC_SERVICE_MD5SERVICE_H

#include <QObject>
#include <QString>

// MD5 digests of texts. Stateless; usable from any thread.
class MD5Service : public QObject
{
    Q_OBJECT
public:
    explicit MD5Service(QObject* parent = nullptr);

    // The MD5 digest of the UTF-8 bytes of `text` as 32 lower-case hex digits.
    static QString md5(const QString& text);
};

#endif // READCORE_QTREADER_COMMON_SRC_SERVICE_MD5SERVICE_H
