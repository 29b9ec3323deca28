#include "qtreader/src/service/text/TextWidthCache.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <QByteArray>
#include <QChar>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPointF>
#include <QRawFont>
#include <QRect>

#include "engine/foundation/base/LockFreeReaders.h"
#include "engine/foundation/base/MutexLock.h"
#include "qtreader/common/src/ui/InterfaceFont.h"
#include "qtreader/common/src/ui/PainterService.h"
#include "qtreader/src/service/text/PlainGlyphPairs.h"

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

// Whether shaping leaves a character alone as it is: one glyph, the font's own for it, at its own advance. So it
// is for the letters, digits, punctuation, symbols and spaces of the scripts set one glyph per character (Latin,
// Greek, Cyrillic, the CJK scripts and the characters common to all), and the font's advance of that glyph
// (QFontMetrics::horizontalAdvance of the character) is the width of the character without building a text
// engine and shaping it. Not so for marks (which the character's advance reads as nothing), controls (a tab
// takes the room to its stop), format characters, surrogates, and the scripts whose characters shaping may give
// another glyph even alone: those are shaped. So is a character shaping may set from others when no installed font
// has it (a composed letter or kana from its base and marks, a space of another width from the plain space, U+2011
// from U+2010: each differs from the missing glyph's advance), and the object replacement character, which the
// toolkit lays out as an inline object and not as a glyph.
bool setAsItsOwnGlyph(char16_t unit)
{
    const QChar character(unit);
    if (character.isSurrogate() || character.decompositionTag() == QChar::Canonical
        || (character.category() == QChar::Separator_Space && unit != u' ') || unit == u'\u2011'
        || unit == QChar::ObjectReplacementCharacter) {
        return false;
    }
    switch (character.category()) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
    case QChar::Separator_Space:
        break;
    default:
        return false;
    }
    switch (character.script()) {
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
        return true;
    default:
        return false;
    }
}

// The width of the single UTF-16 unit `unit`: widthIn of it, read from the glyph where shaping cannot change it.
// The glyph's advance leaves out letter and word spacing, and a small-caps font's advance of a titlecase or
// lowercase number letter differs from its shaping: fonts made here set none of them.
int unitWidthIn(const QFontMetrics& metrics, char16_t unit)
{
    return setAsItsOwnGlyph(unit) ? metrics.horizontalAdvance(QChar(unit)) : widthIn(metrics, QString(QChar(unit)));
}

// Whether a pair holding `unit` may be measured from its glyphs' own advances (PlainGlyphPairs): a character set
// as its own glyph, of the Latin script or common to all, so that a pair of two such characters is one run of
// text in one face, shaped in the face the Latin or the common script is set in. Not a character written right to
// left (the Arabic question mark or semicolon): a pair holding one is set right to left, where shaping gives a
// bracket beside it the glyph of its mirror image.
bool pairableUnit(char16_t unit)
{
    if (!setAsItsOwnGlyph(unit)) {
        return false;
    }
    const QChar::Direction direction = QChar(unit).direction();
    if (direction == QChar::DirR || direction == QChar::DirAL) {
        return false;
    }
    const QChar::Script script = QChar(unit).script();
    return script == QChar::Script_Latin || script == QChar::Script_Common;
}

// An advance in 64ths of a pixel, the toolkit's own unit, which a qreal advance holds exactly; -1 for one that is
// not a whole number of them.
int64_t sixtyFourthsOf(qreal advance)
{
    const qreal scaled = advance * 64;
    const auto whole = static_cast<int64_t>(scaled);
    return static_cast<qreal>(whole) == scaled && whole >= 0 ? whole : -1;
}

// The whole pixels of an advance in 64ths, rounded as the toolkit rounds a width (halves up).
int64_t roundedSixtyFourths(int64_t sixtyFourths)
{
    return (sixtyFourths + 32) / 64 * 64;
}

} // namespace

// The layout tables of every face the cache's fonts are set in, read once for all the sizes of the face.
class TextWidthCache::Faces
{
public:
    // The pairs `face` sets plainly; stays valid while the cache lives.
    const PlainGlyphPairs* of(const QRawFont& face)
    {
        // The family and style name the face, the head table (checksum and dates) the file it is read from.
        const QByteArray key
            = face.familyName().toUtf8() + '\0' + face.styleName().toUtf8() + '\0' + face.fontTable("head");
        MutexLock lock(&m_mutex);
        std::unique_ptr<PlainGlyphPairs>& pairs = m_faces[key];
        if (!pairs) {
            pairs = std::make_unique<PlainGlyphPairs>(face);
        }
        return pairs.get();
    }

private:
    Mutex m_mutex;
    std::map<QByteArray, std::unique_ptr<PlainGlyphPairs>> m_faces GUARDED_BY(m_mutex);
};

// One font and the widths measured in it. The widths of single UTF-16 units sit in pages of 256 units, made on
// first use and published through an atomic pointer (those past the first page through a group of sixteen pages
// made with the first of them), so that a known width is read without the lock; a unit still unknown reads as
// kUnknown and is measured under the lock, as is a unit wider than a page's slot holds (a font of tens of thousands
// of pixels).
class TextWidthCache::Font
{
public:
    // `readers`: the cache's count of pair table readers; `faces`: the cache's layout tables (both borrowed;
    // outlive the font).
    Font(int pixelSize, const QString& family, bool bold, bool italic, LockFreeReaders* readers, Faces* faces)
        : m_readers(readers)
        , m_faces(faces)
        , m_font(makeFont(pixelSize, family, bold, italic))
        , m_metrics(m_font)
    {
        for (std::atomic<Group*>& group : m_groups) {
            group.store(nullptr, std::memory_order_relaxed);
        }
    }
    ~Font()
    {
        delete m_firstPage.load(std::memory_order_relaxed);
        for (const std::atomic<Group*>& place : m_groups) {
            if (const Group* group = place.load(std::memory_order_relaxed)) {
                for (const std::atomic<Page*>& page : group->pages) {
                    delete page.load(std::memory_order_relaxed);
                }
                delete group;
            }
        }
    }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    int unitWidth(char16_t unit)
    {
        if (const Page* page = publishedPage(unit)) {
            const int width = page->widths[unit & 0xff].load(std::memory_order_relaxed);
            if (width != kUnknown) {
                return width;
            }
        }
        MutexLock lock(&m_mutex);
        std::atomic<int16_t>& slot = pageFor(unit)->widths[unit & 0xff];
        int width = slot.load(std::memory_order_relaxed);
        if (width != kUnknown) { // another thread measured it meanwhile
            return width;
        }
        const auto wide = m_wideUnits.constFind(unit);
        if (wide != m_wideUnits.constEnd()) {
            return wide.value();
        }
        width = unitWidthIn(m_metrics, unit);
        if (width > kUnknown && width <= INT16_MAX) {
            slot.store(static_cast<int16_t>(width), std::memory_order_relaxed);
        } else {
            m_wideUnits.insert(unit, width);
        }
        return width;
    }

    // The advance `unit` adds after `previous`: the advance of the pair less that of `previous`, so that the
    // font's kerning between the two goes to the second. Known pairs are read without the lock.
    int widthAfter(char16_t previous, char16_t unit)
    {
        const uint32_t key = (uint32_t(previous) << 16) | unit;
        int known = 0;
        if (findPublishedPair(key, &known)) {
            return unitWidth(unit) + known;
        }
        const int single = unitWidth(previous);
        const int alone = unitWidth(unit);
        MutexLock lock(&m_mutex);
        // Another thread may have measured the pair meanwhile. Tables are freed under the lock only.
        if (const PairTable* latest = m_pairs.load(std::memory_order_relaxed)) {
            int kerning = 0;
            if (latest->find(key, &kerning)) {
                return alone + kerning;
            }
        }
        const auto unusual = m_unusualPairs.constFind(key);
        if (unusual != m_unusualPairs.constEnd()) {
            return unusual.value();
        }
        int both = 0;
        if (!plainPairWidth(previous, unit, &both)) {
            const QChar units[2] = {QChar(previous), QChar(unit)};
            both = widthIn(m_metrics, QString(units, 2));
            ++m_shapedPairs;
        }
        const int width = both - single;
        if (PairTable::fits(width - alone)) {
            notePair(key, width - alone);
        } else {
            m_unusualPairs.insert(key, width);
        }
        return width;
    }

    // Pairs measured through the toolkit so far.
    std::size_t shapedPairs()
    {
        MutexLock lock(&m_mutex);
        return m_shapedPairs;
    }

    // Bytes held by the tables of pairs, those given up for a larger one and not yet freed included.
    std::size_t pairBytes()
    {
        MutexLock lock(&m_mutex);
        std::size_t bytes = 0;
        for (const std::unique_ptr<PairTable>& table : m_pairTables) {
            bytes += table->bytes();
        }
        return bytes;
    }

    // Bytes held by the pages of single units and their groups.
    std::size_t pageBytes()
    {
        MutexLock lock(&m_mutex);
        std::size_t bytes = m_firstPage.load(std::memory_order_relaxed) != nullptr ? sizeof(Page) : 0;
        for (const std::atomic<Group*>& place : m_groups) {
            if (const Group* group = place.load(std::memory_order_relaxed)) {
                bytes += sizeof(Group);
                for (const std::atomic<Page*>& page : group->pages) {
                    bytes += page.load(std::memory_order_relaxed) != nullptr ? sizeof(Page) : 0;
                }
            }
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
    // How shaping sets the advance of a glyph of the font that no layout table touches: as the glyph's own advance,
    // or rounded to whole pixels (a font engine without positions finer than a pixel), known from the first glyph
    // whose advance is not a whole number of pixels.
    enum class OwnAdvances {
        kNotYetKnown,
        kExact,
        kRounded,
        kOther, // neither: every pair is shaped
    };

    // The width of `previous` then `unit` as shaping sets them, into `width`, when the face sets their glyphs
    // plainly: the sum of the glyphs' own advances as shaping sets them, rounded as the toolkit rounds a width.
    // False when the pair has to be shaped.
    bool plainPairWidth(char16_t previous, char16_t unit, int* width) EXCLUSIVE_LOCKS_REQUIRED(m_mutex)
    {
        if (m_ownAdvances == OwnAdvances::kOther) {
            return false;
        }
        const char16_t units[2] = {previous, unit};
        const PairGlyph glyphs[2] = {pairGlyph(previous), pairGlyph(unit)};
        if (glyphs[0].glyph == 0 || glyphs[1].glyph == 0 || m_facePairs == nullptr
            || !m_facePairs->plain(glyphs[0].glyph, glyphs[1].glyph)) {
            return false;
        }
        int64_t sum = 0;
        for (int i = 0; i < 2; ++i) {
            const int64_t advance = glyphs[i].advance;
            if (advance < 0) {
                return false;
            }
            if (advance % 64 != 0 && m_ownAdvances == OwnAdvances::kNotYetKnown) {
                // Shaped alone, the glyph takes the advance shaping gives it, which tells how the font sets all.
                const int64_t shaped
                    = sixtyFourthsOf(QFontMetricsF(m_font).horizontalAdvance(QString(QChar(units[i]))));
                m_ownAdvances = shaped == advance            ? OwnAdvances::kExact
                    : shaped == roundedSixtyFourths(advance) ? OwnAdvances::kRounded
                                                             : OwnAdvances::kOther;
            }
            if (m_ownAdvances == OwnAdvances::kOther) {
                return false;
            }
            sum += m_ownAdvances == OwnAdvances::kRounded ? roundedSixtyFourths(advance) : advance;
        }
        *width = static_cast<int>(roundedSixtyFourths(sum) / 64);
        return true;
    }

    // The glyph of a unit in the face the toolkit sets Latin text in, and the glyph's own advance there, which a
    // plain pair adds up.
    struct PairGlyph
    {
        uint32_t glyph = 0; // 0: the unit is not pairable, or the face has no glyph for it
        int64_t advance = -1; // in 64ths of a pixel; -1: not a whole number of them
    };
    // The glyph of `unit`, read from the face at the unit's first pair: a font's pairs are mostly new pairs of the
    // few dozen characters it has already seen, and making the face and looking the glyphs up cost more than the
    // rest of such a pair.
    PairGlyph pairGlyph(char16_t unit) EXCLUSIVE_LOCKS_REQUIRED(m_mutex)
    {
        const auto known = m_pairGlyphs.constFind(unit);
        if (known != m_pairGlyphs.constEnd()) {
            return known.value();
        }
        PairGlyph read;
        if (pairableUnit(unit)) {
            // Made for this thread (the toolkit's faces belong to the thread that made them); what is kept of it is
            // the same in every thread's face.
            const QRawFont face = QRawFont::fromFont(m_font, QFontDatabase::Latin);
            if (face.isValid()) {
                if (!m_facePairsRead) {
                    // A pair of common characters is shaped in the face of common text, one with a Latin letter in
                    // that of Latin text: the font sets no pair plainly unless both are one face.
                    m_facePairsRead = true;
                    m_facePairs = face == QRawFont::fromFont(m_font, QFontDatabase::Any) ? m_faces->of(face) : nullptr;
                }
                const QChar character(unit);
                quint32 glyph = 0;
                int found = 1;
                QPointF advance;
                if (face.glyphIndexesForChars(&character, 1, &glyph, &found) && found == 1 && glyph != 0
                    && face.advancesForGlyphIndexes(&glyph, &advance, 1)) {
                    read.glyph = glyph;
                    read.advance = sixtyFourthsOf(advance.x());
                }
            }
        }
        m_pairGlyphs.insert(unit, read);
        return read;
    }

    static constexpr int16_t kUnknown = INT16_MIN;
    struct Page
    {
        Page()
        {
            for (std::atomic<int16_t>& width : widths) {
                width.store(kUnknown, std::memory_order_relaxed);
            }
        }
        std::array<std::atomic<int16_t>, 256> widths;
    };
    // Sixteen pages of units from 256 on, by unit / 256 % 16 (entry 0 of the first group unused): a font of a
    // Latin book makes one for its dashes and quotation marks, one of a CJK book a few.
    struct Group
    {
        Group()
        {
            for (std::atomic<Page*>& page : pages) {
                page.store(nullptr, std::memory_order_relaxed);
            }
        }
        std::array<std::atomic<Page*>, 16> pages;
    };

    // The page of `unit` when it has been made, read without the lock.
    const Page* publishedPage(char16_t unit) const
    {
        if (unit < 256) {
            return m_firstPage.load(std::memory_order_acquire);
        }
        const Group* group = m_groups[unit >> 12].load(std::memory_order_acquire);
        return group != nullptr ? group->pages[(unit >> 8) & 0xf].load(std::memory_order_acquire) : nullptr;
    }
    // The page of `unit`, made (and its group) when missing.
    Page* pageFor(char16_t unit) EXCLUSIVE_LOCKS_REQUIRED(m_mutex)
    {
        std::atomic<Page*>* place = &m_firstPage;
        if (unit >= 256) {
            std::atomic<Group*>& groupPlace = m_groups[unit >> 12];
            Group* group = groupPlace.load(std::memory_order_relaxed);
            if (group == nullptr) {
                group = new Group();
                groupPlace.store(group, std::memory_order_release);
            }
            place = &group->pages[(unit >> 8) & 0xf];
        }
        Page* page = place->load(std::memory_order_relaxed);
        if (page == nullptr) {
            page = new Page();
            place->store(page, std::memory_order_release);
        }
        return page;
    }

    // Pairs by a hash of their two units, each in 32 bits: what the slot's place leaves unknown of the pair's
    // hashed key, how many slots past its own place the pair sits (a pair whose place is taken goes to one of the
    // next kProbes - 1 slots), and the pair's kerning (its width less that of its second unit alone, which is
    // read from the pages), biased so that no kept pair reads 0; 0 when empty. A slot is never emptied, so a pair
    // is looked for from its place up to the first empty slot. A pair kerned by more than a slot holds is kept
    // under the lock (m_unusualPairs). A font's table is made at its first pair with room for a few hundred, and
    // made twice as large, the pairs it knows moved over, whenever half of its slots is taken or a new pair finds
    // its place and the slots after it taken, up to kMaxPairBits: a face used for a few words (a heading, a
    // subscript) holds a few KiB, the face of the running text the room for thousands of pairs, and each pair is
    // shaped once. With eight slots to choose from, a table is a third to a half full before a pair finds none
    // free, so right after a table grew a font holds some 16 to 24 bytes a pair, and fewer as the new table fills.
    // Only in the largest table does such a pair take over its place; the pair it pushes out is measured again when
    // it comes back. A table given up for a larger one is freed as soon as no thread reads a table (LockFreeReaders):
    // at once when none does, else at the font's next new pair; a thread still reading it meanwhile finds right
    // pairs in it, only fewer. A font kept every table it gave up, some 16 to 24 bytes a pair more, most of them
    // in the fonts of the running text.
    static constexpr int kFirstPairBits = 8;
    static constexpr int kMaxPairBits = 14;
    class PairTable
    {
    public:
        explicit PairTable(int bits)
            : m_bits(bits)
            , m_entries(new std::atomic<uint32_t>[std::size_t(1) << bits])
        {
            for (std::size_t i = 0; i < size(); ++i) {
                m_entries[i].store(0, std::memory_order_relaxed);
            }
        }
        int bits() const { return m_bits; }
        std::size_t size() const { return std::size_t(1) << m_bits; }
        std::size_t bytes() const { return size() * sizeof(std::atomic<uint32_t>); }

        // Whether a kerning of `kerning` pixels fits a slot.
        static bool fits(int kerning) { return kerning > -kKerningBias && kerning < kKerningBias; }

        // The kerning of the pair `key` when the table holds it.
        bool find(uint32_t key, int* kerning) const
        {
            const uint32_t hashed = hash(key);
            for (uint32_t distance = 0; distance < kProbes; ++distance) {
                const uint32_t entry = m_entries[slotOf(hashed, distance)].load(std::memory_order_relaxed);
                if (entry == 0) {
                    return false;
                }
                if (holds(entry, hashed, distance)) {
                    *kerning = int(entry & kKerningMask) - kKerningBias;
                    return true;
                }
            }
            return false;
        }
        // Keeps the pair `key`, kerned by `kerning` pixels (fits(kerning)), in the first of its slots that is
        // empty or holds it; when every one holds another pair, in its own place if `pushOut`, else nowhere.
        // Whether it found such a slot.
        bool put(uint32_t key, int kerning, bool pushOut)
        {
            return putHashed(hash(key), uint32_t(kerning + kKerningBias), pushOut);
        }
        // Puts every pair `smaller` holds into this table, which is larger; the number of pairs it holds after.
        std::size_t takeOver(const PairTable& smaller)
        {
            std::size_t held = 0;
            for (std::size_t i = 0; i < smaller.size(); ++i) {
                const uint32_t entry = smaller.m_entries[i].load(std::memory_order_relaxed);
                if (entry == 0) {
                    continue;
                }
                // The slot's place less the pair's distance from its own place gives the high bits of the hashed
                // key, the entry the rest.
                const uint32_t distance = (entry >> kDistanceShift) & kDistanceMask;
                const uint32_t place = (uint32_t(i) - distance) & uint32_t(smaller.size() - 1);
                const uint32_t hashed = (place << (32 - smaller.m_bits)) | (entry >> kTagShift);
                held += putHashed(hashed, entry & kValueBits, true) ? 1 : 0;
            }
            return held;
        }

    private:
        // The low byte of an entry: the pair's distance from its own place and the biased kerning (1 to 31,
        // never 0); the bits of the hashed key that the slot's place does not give sit above it (32 - bits of
        // them, so a table has at least 2^8 slots).
        static constexpr int kTagShift = 8;
        static constexpr int kDistanceShift = 5;
        static constexpr uint32_t kDistanceMask = 0x7;
        static constexpr uint32_t kProbes = kDistanceMask + 1;
        static constexpr uint32_t kValueBits = 0x1f; // the biased kerning
        static constexpr uint32_t kKerningMask = kValueBits;
        static constexpr int kKerningBias = 16;

        // A one-to-one mix of the key, whose high bits choose the slot: every bit of both units moves them
        // (multiplying alone left the pairs of a few ideographs, whose units differ in their low bits, in a few
        // crowded runs of slots).
        static uint32_t hash(uint32_t key)
        {
            key ^= key >> 16;
            key *= 0x85ebca6bu;
            key ^= key >> 13;
            key *= 0xc2b2ae35u;
            return key ^ (key >> 16);
        }
        uint32_t tagMask() const { return (uint32_t(1) << (32 - m_bits)) - 1; }
        std::size_t slotOf(uint32_t hashed, uint32_t distance) const
        {
            return ((hashed >> (32 - m_bits)) + distance) & (size() - 1);
        }
        bool holds(uint32_t entry, uint32_t hashed, uint32_t distance) const
        {
            return (entry >> kTagShift) == (hashed & tagMask())
                && ((entry >> kDistanceShift) & kDistanceMask) == distance;
        }
        bool putHashed(uint32_t hashed, uint32_t value, bool pushOut)
        {
            for (uint32_t distance = 0; distance < kProbes; ++distance) {
                std::atomic<uint32_t>& slot = m_entries[slotOf(hashed, distance)];
                const uint32_t entry = slot.load(std::memory_order_relaxed);
                if (entry == 0 || holds(entry, hashed, distance)) {
                    slot.store(((hashed & tagMask()) << kTagShift) | (distance << kDistanceShift) | value,
                               std::memory_order_relaxed);
                    return true;
                }
            }
            if (pushOut) {
                m_entries[slotOf(hashed, 0)].store(((hashed & tagMask()) << kTagShift) | value,
                                                   std::memory_order_relaxed);
            }
            return false;
        }

        const int m_bits;
        const std::unique_ptr<std::atomic<uint32_t>[]> m_entries;
    };
    static_assert(kFirstPairBits >= 8, "an entry holds the hashed key's bits its slot's place does not give");

    // Keeps the kerning of the pair `key`, growing the table first when half of its slots is taken, and also
    // when the pair's slots all hold other pairs: below the largest table no pair is pushed out.
    void notePair(uint32_t key, int kerning) EXCLUSIVE_LOCKS_REQUIRED(m_mutex)
    {
        PairTable* pairs = m_pairTables.empty() ? nullptr : m_pairTables.back().get();
        if (pairs == nullptr || (m_pairsHeld >= pairs->size() / 2 && pairs->bits() < kMaxPairBits)) {
            pairs = largerPairTable(pairs);
        }
        bool added = true;
        while (!pairs->put(key, kerning, pairs->bits() >= kMaxPairBits)) {
            if (pairs->bits() >= kMaxPairBits) {
                added = false; // it took the place of another pair
                break;
            }
            pairs = largerPairTable(pairs);
        }
        if (added) {
            ++m_pairsHeld;
        }
        freeOutgrownTables();
    }
    // A table twice as large as `pairs` (or the first one), holding its pairs, published.
    PairTable* largerPairTable(const PairTable* pairs) EXCLUSIVE_LOCKS_REQUIRED(m_mutex)
    {
        auto larger = std::make_unique<PairTable>(pairs == nullptr ? kFirstPairBits : pairs->bits() + 1);
        m_pairsHeld = pairs == nullptr ? 0 : larger->takeOver(*pairs);
        PairTable* made = larger.get();
        m_pairTables.push_back(std::move(larger));
        m_pairs.store(made, std::memory_order_seq_cst);
        return made;
    }
    // Frees the tables given up for the published one when no thread reads a table.
    void freeOutgrownTables() EXCLUSIVE_LOCKS_REQUIRED(m_mutex)
    {
        if (m_pairTables.size() > 1 && m_readers->none()) {
            m_pairTables.erase(m_pairTables.begin(), m_pairTables.end() - 1);
        }
    }
    // The kerning of the pair `key` when the published table holds it, read without the lock.
    bool findPublishedPair(uint32_t key, int* kerning)
    {
        if (m_pairs.load(std::memory_order_relaxed) == nullptr) {
            return false; // no table yet: one published meanwhile is read at the next pair
        }
        std::atomic<uint32_t>& reading = m_readers->enter();
        const bool found = m_pairs.load(std::memory_order_seq_cst)->find(key, kerning);
        LockFreeReaders::leave(reading);
        return found;
    }

    LockFreeReaders* const m_readers; // of every font of the cache
    Faces* const m_faces;
    std::atomic<const PairTable*> m_pairs {nullptr}; // the last of m_pairTables; published under m_mutex
    // The published table last; before it those given up for it that a thread may still read.
    std::vector<std::unique_ptr<PairTable>> m_pairTables GUARDED_BY(m_mutex);
    std::size_t m_pairsHeld GUARDED_BY(m_mutex) = 0; // pairs the last table holds
    std::size_t m_shapedPairs GUARDED_BY(m_mutex) = 0;
    std::atomic<Page*> m_firstPage {nullptr}; // units below 256; owned; written under m_mutex
    std::array<std::atomic<Group*>, 16> m_groups; // units from 256 on, by unit / 4096; owned; written under m_mutex
    Mutex m_mutex;
    const QFont m_font GUARDED_BY(m_mutex); // shares its data with m_metrics
    QFontMetrics m_metrics GUARDED_BY(m_mutex);
    bool m_facePairsRead GUARDED_BY(m_mutex) = false;
    const PlainGlyphPairs* m_facePairs GUARDED_BY(m_mutex) = nullptr; // of m_faces; null: the face has none
    OwnAdvances m_ownAdvances GUARDED_BY(m_mutex) = OwnAdvances::kNotYetKnown;
    QHash<char16_t, PairGlyph> m_pairGlyphs GUARDED_BY(m_mutex); // of the units of the pairs measured so far
    QHash<QString, int> m_texts GUARDED_BY(m_mutex); // texts of more than one UTF-16 unit
    QHash<uint32_t, int> m_unusualPairs GUARDED_BY(m_mutex); // widths of pairs kerned beyond a slot's room
    QHash<char16_t, int> m_wideUnits GUARDED_BY(m_mutex); // widths beyond a page slot's room
};

TextWidthCache::TextWidthCache()
    : m_pairReaders(std::make_unique<LockFreeReaders>())
    , m_faces(std::make_unique<Faces>())
{ }

TextWidthCache::~TextWidthCache() = default;

TextWidthCache::Font* TextWidthCache::font(int pixelSize, const QString& family, bool bold, bool italic)
{
    MutexLock lock(&m_mutex);
    std::unique_ptr<Font>& font = m_fonts[{pixelSize, family, bold, italic}];
    if (!font) {
        font = std::make_unique<Font>(pixelSize, family, bold, italic, m_pairReaders.get(), m_faces.get());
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

std::size_t TextWidthCache::unitPageBytes()
{
    MutexLock lock(&m_mutex);
    std::size_t bytes = 0;
    for (const auto& font : m_fonts) {
        bytes += font.second->pageBytes();
    }
    return bytes;
}

std::size_t TextWidthCache::shapedPairs()
{
    MutexLock lock(&m_mutex);
    std::size_t pairs = 0;
    for (const auto& font : m_fonts) {
        pairs += font.second->shapedPairs();
    }
    return pairs;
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

void TextWidthCache::loadFaces(int pixelSize, const QString& family)
{
    // Common characters of Chinese and Japanese text and its punctuation, and the letters, digits and punctuation
    // of Latin text: measuring each loads its glyph, and with the first glyph of a face what the face's hinting
    // reads of the whole face.
    static const QString cjk = QStringLiteral(
        "\u7684\u4e00\u662f\u4e86\u6211\u4e0d\u4eba\u5728\u4ed6\u6709\u8fd9\u4e2a\u4e0a\u4eec\u6765\u5230"
        "\u65f6\u5927\u5730\u4e3a\u570b\u8aaa\u3042\u306e\u30a2\u30f3"
        "\uff0c\u3002\u3001\uff1b\uff1a\uff1f\uff01\u201c\u201d\u2018\u2019\uff08\uff09\u300a\u300b"
        "\u300c\u300d\u2026\u2014\u3000");
    static const QString latin
        = QStringLiteral("The quick brown fox jumps over the lazy dog. THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG! "
                         "0123456789,;:?'\"()-[]&*/");
    const QString partner = latinPartnerOf(family);
    for (const bool bold : {false, true}) {
        const QFontMetrics metrics(makeFont(pixelSize, family, bold, false));
        for (const QString* text : {&cjk, &latin}) {
            for (const QChar character : *text) {
                static_cast<void>(unitWidthIn(metrics, character.unicode()));
            }
            static_cast<void>(widthIn(metrics, text->left(2)));
        }
        if (partner != family) {
            const QFontMetrics latinMetrics(makeFont(pixelSize, partner, bold, false));
            for (const QChar character : latin) {
                static_cast<void>(unitWidthIn(latinMetrics, character.unicode()));
            }
            static_cast<void>(widthIn(latinMetrics, latin.left(2)));
        }
    }
}
