#ifndef READCORE_QTREADER_COMMON_SRC_SERVICE_FONTLOADER_H
#define READCORE_QTREADER_COMMON_SRC_SERVICE_FONTLOADER_H

#include <QByteArray>
#include <QString>

// Registration of font files with the application font database.
//
// Both functions need a QGuiApplication. Registering the same font again adds it again and reports the same
// family.

// Registers the font bytes and returns the first family name the font database reports for them; empty when
// the bytes are rejected (nothing is logged then).
QString loadFontFamilyFromData(const QByteArray& fontData);

// Reads the whole file (a resource path such as ":/font/font/..." works too) and registers it as
// loadFontFamilyFromData() does. A file that cannot be opened logs "Open font file error" and gives empty.
QString loadFontFamilyFromFile(const QString& path);

#endif // READCORE_QTREADER_COMMON_SRC_SERVICE_FONTLOADER_H
