#include "qtreader/src/service/text/BookFontService.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QFontDatabase>
#include <QHash>
#include <QRawFont>
#include <QStringList>

#include "engine/formats/client/ParseFinishData.h"
#include "engine/foundation/base/Mutex.h"
#include "engine/foundation/base/MutexLock.h"
#include "engine/foundation/css/StyleSheetParser.h"
#include "engine/foundation/text/BookInfo.h"
#include "qtreader/common/src/service/FontLoader.h"
#include "qtreader/src/service/text/BookResourceReader.h"

namespace {

// One name of a font-family list, with what the reader needs to resolve it.
struct FamilyName
{
    // The keys of the book's faces to try, by the run's face: index (bold ? 2 : 0) + (italic ? 1 : 0).
    std::vector<std::string> keys[4];
    // The family this machine draws the name in without the book: the generic family, or the installed family
    // as the font database spells it; empty when it has no such family.
    QString family;
};
using FamilyList = std::vector<FamilyName>;

// The generic families the font configuration maps to faces of its own.
QString genericFamily(const std::string& name)
{
    const QString lower = QString::fromStdString(name).toLower();
    if (lower == QLatin1String("serif") || lower == QLatin1String("sans-serif")
        || lower == QLatin1String("monospace")) {
        return lower;
    }
    return QString();
}

// The families this machine has of its own, by their lower-cased names: those of the font database before any book
// registers a font (loadFonts asks for them before its first registration; a family several foundries provide is
// listed as "Family [Foundry]"). A font a book registered is no family of this machine: whether a name is available
// must not hang on the books opened before, nor on which pagination thread first asks for it.
const QHash<QString, QString>& machineFamilies()
{
    static const QHash<QString, QString>* const families = [] {
        auto* byName = new QHash<QString, QString>; // never destroyed: threads may ask late
        for (QString family : QFontDatabase().families()) {
            const int foundry = family.indexOf(QLatin1String(" ["));
            if (foundry > 0) {
                family.truncate(foundry);
            }
            byName->insert(family.toLower(), family);
        }
        return byName;
    }();
    return *families;
}

// The family of this machine a name stands for, as the font database spells it (so that every spelling of a name
// shares one font and one measuring); empty when this machine has none of that name, whatever books registered.
QString installedFamily(const QString& name)
{
    return machineFamilies().value(name.toLower());
}

FamilyList makeFamilyList(const std::string& cssFamily)
{
    FamilyList list;
    for (const std::string& name : StyleSheetParser::fontFamilyNames(cssFamily)) {
        FamilyName entry;
        for (int face = 0; face < 4; ++face) {
            entry.keys[face] = StyleSheetParser::fontFaceKeysFor(name, face >= 2, face % 2 == 1);
        }
        entry.family = genericFamily(name);
        if (entry.family.isEmpty()) {
            entry.family = installedFamily(QString::fromStdString(name));
        }
        const bool available = !entry.family.isEmpty();
        list.push_back(std::move(entry));
        if (available) {
            break; // the names after one this machine has are never reached
        }
    }
    return list;
}

// The names of a CSS font-family text, read once per text: the engine asks at every measuring.
std::shared_ptr<const FamilyList> familyListOf(const std::string& cssFamily)
{
    // A book holds a few dozen family texts; a hostile one cannot make the table grow past this.
    constexpr std::size_t kMaxTexts = 4096;
    static Mutex mutex;
    static auto* lists = new std::map<std::string, std::shared_ptr<const FamilyList>>; // never destroyed, as above
    {
        MutexLock lock(&mutex);
        const auto found = lists->find(cssFamily);
        if (found != lists->end()) {
            return found->second;
        }
    }
    // Made outside the lock: it asks the font database, which may take a while the first time.
    auto list = std::make_shared<const FamilyList>(makeFamilyList(cssFamily));
    MutexLock lock(&mutex);
    if (lists->size() >= kMaxTexts) {
        lists->clear();
    }
    return lists->emplace(cssFamily, std::move(list)).first->second;
}

} // namespace

BookFontService::BookFontService(const BookInfo* book)
    : m_book(book)
{ }

void BookFontService::loadFonts(const FontFaceMap& fontFaces, std::map<std::string, std::string>& registeredFonts)
{
    static_cast<void>(machineFamilies()); // read before the first book font joins the font database
    for (const auto& [face, memberPath] : fontFaces) {
        if (registeredFonts.count(face) != 0) {
            continue;
        }
        const auto loaded = loadedEntries.find(memberPath);
        if (loaded != loadedEntries.end()) {
            registeredFonts.emplace(face, loaded->second); // one file named by several faces or families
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
        // A font under a family name this machine has is not registered: the font database would then hold two
        // fonts of one name, and which of them measures a run (the book's or the machine's, for the book's text
        // and for the reader's own face and its fallbacks) would hang on the caches of the measuring thread, so
        // on the books opened before. The name stands for the machine's family.
        const QString declared = QRawFont(font, 12).familyName();
        const QString installed = declared.isEmpty() ? QString() : installedFamily(declared);
        if (!installed.isEmpty()) {
            registeredFonts.emplace(face, installed.toStdString());
            loadedEntries.emplace(memberPath, installed.toStdString());
            continue;
        }
        const std::string registered = loadFontFamilyFromData(font).toStdString();
        registeredFonts.emplace(face, registered);
        loadedEntries.emplace(memberPath, registered);
        fontBuffers.push_back(font);
    }
}

void BookFontService::releaseFonts()
{
    fontBuffers.clear();
}

QString BookFontService::fontFamilyOf(const std::string& cssFamily, ParseFinishData* parseResults, bool bold,
                                      bool italic)
{
    if (cssFamily.empty()) {
        return QString();
    }
    const std::shared_ptr<const FamilyList> list = familyListOf(cssFamily);
    const int face = (bold ? 2 : 0) + (italic ? 1 : 0);
    for (const FamilyName& name : *list) {
        // Looked up each time: the book may register a face under a name while it paginates.
        if (parseResults != nullptr) {
            for (const std::string& key : name.keys[face]) {
                const std::string registered = parseResults->getRegisteredFontFamily(key);
                if (!registered.empty()) {
                    return QString::fromStdString(registered);
                }
            }
        }
        if (!name.family.isEmpty()) {
            return name.family;
        }
    }
    return QString();
}
