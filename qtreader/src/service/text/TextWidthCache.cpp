#include "qtreader/src/service/text/TextWidthCache.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <QChar>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QRect>

#include "engine/foundation/base/MutexLock.h"
#include "qtreader/common/src/ui/InterfaceFont.h"
#include "qtreader/common/src/ui/PainterService.h"

namespace {

// A font of its own for one cache entry, made as the page painting makes the font of a word (a default-constructed
// QFont would share its data with the application font, which the interface thread uses at the same time).
QFont makeFont(int pixelSize, const QString& family, bool bold, bool italic)
{
    return PainterService::textFont(pixelSize, family, bold, italic ? QFont::StyleItalic : QFont::StyleNormal);
}

// The font's own advance of the text: what the font puts between the start of the text and the start of what
// follows it, kerning between its characters included.
int widthIn(const QFontMetrics& metrics, const QString& text)
{
    return metrics.horizontalAdvance(text);
}

} // namespace

// One font and the widths measured in it. The widths of single UTF-16 units sit in pages of 256 units, made on
// first use and published through an atomic pointer, so that a known width is read without the lock; a unit
// still unknown reads as kUnknown and is measured under the lock.
class TextWidthCache::Font
{
public:
    Font(int pixelSize, const QString& family, bool bold, bool italic)
        : m_metrics(makeFont(pixelSize, family, bold, italic))
    {
        for (std::atomic<Page*>& page : m_pages) {
            page.store(nullptr, std::memory_order_relaxed);
        }
    }
    ~Font()
    {
        for (std::atomic<Page*>& page : m_pages) {
            delete page.load(std::memory_order_relaxed);
        }
    }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    int unitWidth(char16_t unit)
    {
        const Page* page = m_pages[unit >> 8].load(std::memory_order_acquire);
        if (page != nullptr) {
            const int width = page->widths[unit & 0xff].load(std::memory_order_relaxed);
            if (width != kUnknown) {
                return width;
            }
        }
        MutexLock lock(&m_mutex);
        Page* known = m_pages[unit >> 8].load(std::memory_order_relaxed);
        if (known == nullptr) {
            known = new Page();
            m_pages[unit >> 8].store(known, std::memory_order_release);
        }
        std::atomic<int>& slot = known->widths[unit & 0xff];
        int width = slot.load(std::memory_order_relaxed);
        if (width == kUnknown) { // another thread may have measured it meanwhile
            width = widthIn(m_metrics, QString(QChar(unit)));
            slot.store(width, std::memory_order_relaxed);
        }
        return width;
    }

    // The advance `unit` adds after `previous`: the advance of the pair less that of `previous`, so that the
    // font's kerning between the two goes to the second. Known pairs are read without the lock.
    int widthAfter(char16_t previous, char16_t unit)
    {
        const uint32_t key = (uint32_t(previous) << 16) | unit;
        const PairTable* pairs = m_pairs.load(std::memory_order_acquire);
        if (pairs != nullptr) {
            const uint64_t known = pairs->at(key).load(std::memory_order_relaxed);
            if (known != 0 && uint32_t(known >> 32) == key + 1) {
                return static_cast<int32_t>(uint32_t(known));
            }
        }
        const int single = unitWidth(previous);
        MutexLock lock(&m_mutex);
        const QChar units[2] = {QChar(previous), QChar(unit)};
        const int width = widthIn(m_metrics, QString(units, 2)) - single;
        if (key != UINT32_MAX) {
            notePair(key, width);
        }
        return width;
    }

    // Bytes held by the tables of pairs, those given up for a larger one included.
    std::size_t pairBytes()
    {
        MutexLock lock(&m_mutex);
        std::size_t bytes = 0;
        for (const std::unique_ptr<PairTable>& table : m_pairTables) {
            bytes += table->bytes();
        }
        return bytes;
    }

    int textWidth(const QString& text)
    {
        if (text.size() == 1) {
            return unitWidth(text.at(0).unicode());
        }
        MutexLock lock(&m_mutex);
        const auto known = m_texts.constFind(text);
        if (known != m_texts.constEnd()) {
            return known.value();
        }
        const int width = widthIn(m_metrics, text);
        m_texts.insert(text, width);
        return width;
    }

private:
    static constexpr int kUnknown = -1;
    struct Page
    {
        Page()
        {
            for (std::atomic<int>& width : widths) {
                width.store(kUnknown, std::memory_order_relaxed);
            }
        }
        std::array<std::atomic<int>, 256> widths;
    };

    // Pairs by a hash of their two units: (key + 1) in the high half, the width in the low half; 0 when empty. A
    // slot another pair takes over is measured again when its pair comes back. A font's table is made at its first
    // pair with room for a few hundred, and made twice as large, the pairs it knows moved over, whenever a quarter
    // of its slots is taken, up to kMaxPairBits: a face used for a few words (a heading, a subscript)
    // holds a few KiB, the face of the running text the room for thousands of pairs. A table given up for a larger
    // one stays until the font goes, since another thread may still be reading it (its pairs are right, only
    // fewer).
    static constexpr int kFirstPairBits = 8;
    static constexpr int kMaxPairBits = 14;
    class PairTable
    {
    public:
        explicit PairTable(int bits)
            : m_bits(bits)
            , m_entries(new std::atomic<uint64_t>[std::size_t(1) << bits])
        {
            for (std::size_t i = 0; i < size(); ++i) {
                m_entries[i].store(0, std::memory_order_relaxed);
            }
        }
        int bits() const { return m_bits; }
        std::size_t size() const { return std::size_t(1) << m_bits; }
        std::size_t bytes() const { return size() * sizeof(std::atomic<uint64_t>); }
        std::atomic<uint64_t>& at(uint32_t key) const { return m_entries[(key * 2654435761u) >> (32 - m_bits)]; }
        std::atomic<uint64_t>& slot(std::size_t index) const { return m_entries[index]; }

    private:
        const int m_bits;
        const std::unique_ptr<std::atomic<uint64_t>[]> m_entries;
    };

    // Keeps the width of the pair `key`, growing the table first when a quarter of its slots is taken.
    void notePair(uint32_t key, int width) EXCLUSIVE_LOCKS_REQUIRED(m_mutex)
    {
        PairTable* pairs = m_pairTables.empty() ? nullptr : m_pairTables.back().get();
        if (pairs == nullptr || (m_pairsMeasured >= pairs->size() / 4 && pairs->bits() < kMaxPairBits)) {
            auto larger = std::make_unique<PairTable>(pairs == nullptr ? kFirstPairBits : pairs->bits() + 1);
            m_pairsMeasured = 0;
            if (pairs != nullptr) {
                for (std::size_t i = 0; i < pairs->size(); ++i) {
                    const uint64_t entry = pairs->slot(i).load(std::memory_order_relaxed);
                    if (entry != 0) {
                        larger->at(uint32_t(entry >> 32) - 1).store(entry, std::memory_order_relaxed);
                        ++m_pairsMeasured;
                    }
                }
            }
            pairs = larger.get();
            m_pairTables.push_back(std::move(larger));
            m_pairs.store(pairs, std::memory_order_release);
        }
        pairs->at(key).store((uint64_t(key + 1) << 32) | uint32_t(width), std::memory_order_relaxed);
        ++m_pairsMeasured;
    }

    std::atomic<const PairTable*> m_pairs {nullptr}; // the last of m_pairTables; published under m_mutex
    std::vector<std::unique_ptr<PairTable>> m_pairTables GUARDED_BY(m_mutex);
    std::size_t m_pairsMeasured GUARDED_BY(m_mutex) = 0; // pairs put into the last table
    std::array<std::atomic<Page*>, 256> m_pages; // owned; written under m_mutex
    Mutex m_mutex;
    QFontMetrics m_metrics GUARDED_BY(m_mutex);
    QHash<QString, int> m_texts GUARDED_BY(m_mutex); // texts of more than one UTF-16 unit
};

TextWidthCache::TextWidthCache() = default;

TextWidthCache::~TextWidthCache() = default;

TextWidthCache::Font* TextWidthCache::font(int pixelSize, const QString& family, bool bold, bool italic)
{
    MutexLock lock(&m_mutex);
    std::unique_ptr<Font>& font = m_fonts[{pixelSize, family, bold, italic}];
    if (!font) {
        font = std::make_unique<Font>(pixelSize, family, bold, italic);
    }
    return font.get();
}

std::size_t TextWidthCache::pairTableBytes()
{
    MutexLock lock(&m_mutex);
    std::size_t bytes = 0;
    for (const auto& font : m_fonts) {
        bytes += font.second->pairBytes();
    }
    return bytes;
}

int TextWidthCache::textWidth(Font* font, const QString& text)
{
    return font->textWidth(text);
}

int TextWidthCache::textWidth(Font* font, const std::string& utf8)
{
    // The engine hands one character at a time: a character of the basic plane is decoded here, without making
    // a QString, and read by its UTF-16 unit.
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto continuation = [bytes](std::size_t i) { return (bytes[i] & 0xC0) == 0x80; };
    switch (utf8.size()) {
    case 1:
        if (bytes[0] < 0x80) {
            return font->unitWidth(bytes[0]);
        }
        break;
    case 2:
        if (bytes[0] >= 0xC2 && bytes[0] < 0xE0 && continuation(1)) {
            return font->unitWidth(static_cast<char16_t>(((bytes[0] & 0x1F) << 6) | (bytes[1] & 0x3F)));
        }
        break;
    case 3:
        if ((bytes[0] & 0xF0) == 0xE0 && continuation(1) && continuation(2)) {
            const char32_t code = ((bytes[0] & 0x0F) << 12) | ((bytes[1] & 0x3F) << 6) | (bytes[2] & 0x3F);
            if (code >= 0x800 && (code < 0xD800 || code > 0xDFFF)) {
                return font->unitWidth(static_cast<char16_t>(code));
            }
        }
        break;
    default:
        break;
    }
    return font->textWidth(QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())));
}

namespace {

// The UTF-16 unit of a character of the basic plane given in UTF-8; 0 for anything else.
char16_t unitOf(const std::string& utf8)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto continuation = [bytes](std::size_t i) { return (bytes[i] & 0xC0) == 0x80; };
    switch (utf8.size()) {
    case 1:
        return bytes[0] < 0x80 ? bytes[0] : 0;
    case 2:
        return bytes[0] >= 0xC2 && bytes[0] < 0xE0 && continuation(1)
            ? static_cast<char16_t>(((bytes[0] & 0x1F) << 6) | (bytes[1] & 0x3F))
            : 0;
    case 3: {
        if ((bytes[0] & 0xF0) != 0xE0 || !continuation(1) || !continuation(2)) {
            return 0;
        }
        const char32_t code = ((bytes[0] & 0x0F) << 12) | ((bytes[1] & 0x3F) << 6) | (bytes[2] & 0x3F);
        return code >= 0x800 && (code < 0xD800 || code > 0xDFFF) ? static_cast<char16_t>(code) : 0;
    }
    default:
        return 0;
    }
}

} // namespace

int TextWidthCache::textWidthAfter(Font* font, const QString& previous, const QString& text)
{
    if (previous.size() != 1 || text.size() != 1) {
        return font->textWidth(text);
    }
    return font->widthAfter(previous.at(0).unicode(), text.at(0).unicode());
}

int TextWidthCache::textWidthAfter(Font* font, const std::string& previous, const std::string& utf8)
{
    const char16_t before = unitOf(previous);
    const char16_t unit = unitOf(utf8);
    if (before == 0 || unit == 0) {
        return textWidth(font, utf8);
    }
    return font->widthAfter(before, unit);
}

int TextWidthCache::textWidthAfter(int pixelSize, const QString& previous, const QString& text, const QString& family,
                                   bool bold, bool italic)
{
    return textWidthAfter(font(pixelSize, family, bold, italic), previous, text);
}

int TextWidthCache::textWidth(int pixelSize, const QString& text, const QString& family, bool bold, bool italic)
{
    return textWidth(font(pixelSize, family, bold, italic), text);
}

namespace {

// Whether `face` (a family name; empty: the application font's family) covers a CJK writing system. A family this
// machine does not have covers none. Looked up once per family.
bool coversCjk(const QString& face)
{
    static Mutex mutex;
    static QHash<QString, bool>* known = new QHash<QString, bool>; // never destroyed: threads may ask late
    MutexLock lock(&mutex);
    const auto found = known->constFind(face);
    if (found != known->constEnd()) {
        return found.value();
    }
    bool cjk = false;
    for (const QFontDatabase::WritingSystem system : QFontDatabase().writingSystems(face)) {
        cjk = cjk || system == QFontDatabase::SimplifiedChinese || system == QFontDatabase::TraditionalChinese
            || system == QFontDatabase::Japanese || system == QFontDatabase::Korean;
    }
    known->insert(face, cjk);
    return cjk;
}

} // namespace

QString TextWidthCache::latinPartnerOf(const QString& family)
{
    const QString face = family.isEmpty() ? QGuiApplication::font().family() : family;
    return coversCjk(face) ? QString::fromLatin1(kLatinFamily) : face;
}

QString TextWidthCache::cjkFaceOf(const QString& family, const QString& readerFamily)
{
    const QString face = family.isEmpty() ? QGuiApplication::font().family() : family;
    if (coversCjk(face)) {
        return face;
    }
    if (!readerFamily.isEmpty() && coversCjk(readerFamily)) {
        return readerFamily;
    }
    static const QString* interfaceFace = new QString(InterfaceFont::cjkFamily()); // never destroyed, as above
    return interfaceFace->isEmpty() ? face : *interfaceFace;
}

int TextWidthCache::measureUncached(int pixelSize, const QString& text, const QString& family, bool bold, bool italic)
{
    return widthIn(QFontMetrics(makeFont(pixelSize, family, bold, italic)), text);
}
