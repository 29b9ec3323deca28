/*
 * Registers fonts with the application font database. The file variant reads the bytes and passes
 * them to the data variant, so both report the family the same way.
 */
#include "qtreader/common/src/service/FontLoader.h"

#include <QDebug>
#include <QFile>
#include <QFontDatabase>
#include <QStringList>

QString loadFontFamilyFromData(const QByteArray& fontData)
{
    // A negative id means the database rejected the bytes. A font holding several families reports
    // only its first.
    const int id = QFontDatabase::addApplicationFontFromData(fontData);
    if (id < 0) {
        return QString();
    }
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
}

QString loadFontFamilyFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "Open font file error" << path;
        return QString();
    }
    const QByteArray data = file.readAll();
    file.close();
    return loadFontFamilyFromData(data);
}
