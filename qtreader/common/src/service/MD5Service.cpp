/*
 * Hashes the UTF-8 bytes of a text with MD5 and returns the digest's hex digits as text. Equal
 * texts always give equal digests.
 */
#include "qtreader/common/src/service/MD5Service.h"

#include <QCryptographicHash>

MD5Service::MD5Service(QObject* parent)
    : QObject(parent)
{ }

QString MD5Service::md5(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}
