#include "qtreader/src/service/text/BookResourceReader.h"

#include "engine/foundation/text/BookInfo.h"

BookResourceReader::BookResourceReader(const BookInfo& book)
    : BookResourceReader(book.bookPath)
{ }

BookResourceReader::BookResourceReader(const std::string& path)
    : bookPath(path)
    , resourceReader(path)
{ }

std::unique_ptr<char[]> BookResourceReader::getData2(int32_t* size, const std::string& archivePath,
                                                     const std::string& entryName)
{
    return resourceReader.getData2(size, archivePath, entryName);
}

std::unique_ptr<char[]> BookResourceReader::getData3(int32_t* size, const std::string& memberPath)
{
    return resourceReader.getData3(size, memberPath);
}

QPixmap BookResourceReader::loadPixmap(const std::string& archivePath, const std::string& entryName)
{
    int32_t size = 0;
    const std::unique_ptr<char[]> bytes = getData2(&size, archivePath.empty() ? bookPath : archivePath, entryName);
    QPixmap pixmap;
    if (bytes && size > 0) {
        static_cast<void>(pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes.get()), static_cast<uint>(size)));
    }
    return pixmap;
}

QPixmap BookResourceReader::loadBookPixmap(const std::string& entryName)
{
    return loadPixmap(std::string(), entryName);
}
