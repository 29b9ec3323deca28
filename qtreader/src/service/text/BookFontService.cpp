#include "qtreader/src/service/text/BookFontService.h"

#include <cstdint>
#include <memory>

#include "engine/formats/client/ParseFinishData.h"
#include "engine/foundation/text/BookInfo.h"
#include "qtreader/common/src/service/FontLoader.h"
#include "qtreader/src/service/text/BookResourceReader.h"

BookFontService::BookFontService(const BookInfo* book)
    : m_book(book)
{ }

void BookFontService::loadFonts(const FontFaceMap& fontFaces, std::map<std::string, std::string>& registeredFonts)
{
    for (const auto& [family, memberPath] : fontFaces) {
        if (registeredFonts.count(family) != 0 || loadedEntries.count(memberPath) != 0) {
            continue;
        }
        BookResourceReader reader(*m_book);
        int32_t size = 0;
        const std::unique_ptr<char[]> bytes = reader.getData3(&size, memberPath);
        if (!bytes || size <= 0) {
            continue;
        }
        // The font database keeps the QByteArray it is given and reads the font from it whenever it renders: it
        // must own its bytes (a deep copy here), not point into a buffer that is freed after this call.
        const QByteArray font(bytes.get(), size);
        const QString registered = loadFontFamilyFromData(font);
        registeredFonts.emplace(family, registered.toStdString());
        loadedEntries.emplace(memberPath, memberPath);
        fontBuffers.push_back(font);
    }
}

void BookFontService::releaseFonts()
{
    fontBuffers.clear();
}

QString BookFontService::fontFamilyOf(const std::string& cssFamily, ParseFinishData* parseResults)
{
    if (cssFamily.empty()) {
        return QString();
    }
    const std::string name = cssFamily.substr(0, cssFamily.find(','));
    const std::string registered
        = parseResults != nullptr ? parseResults->getRegisteredFontFamily(name) : std::string();
    return QString::fromStdString(registered.empty() ? name : registered);
}
