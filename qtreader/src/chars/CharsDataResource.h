#ifndef QTREADER_SRC_CHARS_CHARSDATARESOURCE_H
#define QTREADER_SRC_CHARS_CHARSDATARESOURCE_H

#include <string>

#include <QString>

// The character table compiled, compressed, into the program's resources (the build generates it), and the
// reading of it for CharTable.
//
// Thread-safety: read() may be called from any thread.
class CharsDataResource
{
public:
    // The resource path of the table: ":/config/config/charsData.json".
    static QString path();

    // Reads the resource at `resourcePath` whole into *text as it is stored (UTF-8). Returns false when it does not
    // exist or cannot be opened or read; *error (when given) then says which, and *text is left empty.
    static bool read(std::string* text, std::string* error = nullptr, const QString& resourcePath = path());
};

#endif // QTREADER_SRC_CHARS_CHARSDATARESOURCE_H
