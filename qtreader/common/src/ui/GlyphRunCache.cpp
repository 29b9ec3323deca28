#include "qtreader/common/src/ui/GlyphRunCache.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include <QByteArray>
#include <QChar>
#include <QPointF>
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>

namespace {

// A big-endian number of `bytes` bytes at `offset` of `table`; false when the table is too short.
bool readNumber(const QByteArray& table, int offset, int bytes, uint32_t* value)
{
    if (offset < 0 || bytes < 1 || offset > table.size() - bytes) {
        return false;
    }
    uint32_t result = 0;
    for (int i = 0; i < bytes; ++i) {
        result = (result << 8) | static_cast<unsigned char>(table.at(offset + i));
    }
    *value = result;
    return true;
}

// Substitution features a shaper applies only when asked (alternates, styles, widths, vertical forms, numerals,
// scripts of other regions): none of them changes a lone character's glyph in plain horizontal text.
bool isOptionalFeature(const QByteArray& tag)
{
    static const char* const kOptional[]
        = {"aalt", "afrc", "c2pc", "c2sc", "case", "dlig", "expt", "falt", "fwid", "hist", "hkna", "hlig", "hngl",
           "hojo", "hwid", "ital", "jalt", "jp04", "jp78", "jp83", "jp90", "lnum", "mgrk", "nalt", "nlck", "onum",
           "ordn", "ornm", "pcap", "pkna", "pnum", "pwid", "qwid", "ruby", "salt", "sinf", "smcp", "smpl", "ssty",
           "subs", "sups", "swsh", "titl", "tnum", "trad", "twid", "unic", "vert", "vkna", "vrt2", "vrtr", "zero"};
    for (const char* optional : kOptional) {
        if (tag == optional) {
            return true;
        }
    }
    // Stylistic sets and character variants.
    return (tag.startsWith("ss") || tag.startsWith("cv")) && tag.size() == 4 && QChar(tag.at(2)).isDigit()
        && QChar(tag.at(3)).isDigit();
}

// Whether every feature of the substitution table `gsub` is one a shaper applies only when asked.
bool substitutesOnlyWhenAsked(const QByteArray& gsub)
{
    if (gsub.isEmpty()) {
        return true;
    }
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t featureList = 0;
    if (!readNumber(gsub, 0, 2, &major) || !readNumber(gsub, 2, 2, &minor) || major != 1
        || !readNumber(gsub, 6, 2, &featureList)) {
        return false;
    }
    uint32_t variations = 0;
    if (minor >= 1 && (!readNumber(gsub, 10, 4, &variations) || variations != 0)) {
        return false; // features swapped by the variation of the face
    }
    uint32_t count = 0;
    if (!readNumber(gsub, static_cast<int>(featureList), 2, &count)) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const int record = static_cast<int>(featureList + 2 + 6 * i);
        uint32_t unused = 0;
        if (!readNumber(gsub, record + 4, 2, &unused)) {
            return false;
        }
        if (!isOptionalFeature(gsub.mid(record, 4))) {
            return false;
        }
    }
    return true;
}

// Whether no lookup of the positioning table `gpos` can move a lone glyph: pair, cursive and mark attachment only
// (each needs a second glyph), seen through extension lookups.
bool positionsOnlyPairs(const QByteArray& gpos)
{
    if (gpos.isEmpty()) {
        return true;
    }
    constexpr uint32_t kPair = 2;
    constexpr uint32_t kMarkToMark = 6;
    constexpr uint32_t kExtension = 9;
    uint32_t major = 0;
    uint32_t lookupList = 0;
    uint32_t count = 0;
    if (!readNumber(gpos, 0, 2, &major) || major != 1 || !readNumber(gpos, 8, 2, &lookupList)
        || !readNumber(gpos, static_cast<int>(lookupList), 2, &count)) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = 0;
        uint32_t type = 0;
        uint32_t subtables = 0;
        if (!readNumber(gpos, static_cast<int>(lookupList + 2 + 2 * i), 2, &offset)) {
            return false;
        }
        const int lookup = static_cast<int>(lookupList + offset);
        if (!readNumber(gpos, lookup, 2, &type) || !readNumber(gpos, lookup + 4, 2, &subtables)) {
            return false;
        }
        if (type == kExtension) {
            for (uint32_t s = 0; s < subtables; ++s) {
                uint32_t subtable = 0;
                uint32_t inner = 0;
                if (!readNumber(gpos, lookup + 6 + 2 * static_cast<int>(s), 2, &subtable)
                    || !readNumber(gpos, lookup + static_cast<int>(subtable) + 2, 2, &inner) || inner < kPair
                    || inner > kMarkToMark) {
                    return false;
                }
            }
        } else if (type < kPair || type > kMarkToMark) {
            return false;
        }
    }
    return true;
}

// The one code point of `text` (a character or a surrogate pair); 0 for anything else.
uint codePointOf(const QString& text)
{
    if (text.size() == 1 && !text.at(0).isSurrogate()) {
        return text.at(0).unicode();
    }
    if (text.size() == 2 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate()) {
        return QChar::surrogateToUcs4(text.at(0), text.at(1));
    }
    return 0;
}

// Whether a lone `code` of `script` is shaped without rules of its script and shows ink: letters, numbers,
// punctuation and symbols of the scripts the default shaper serves. Marks, spaces, controls, format characters
// and the object replacement character are left to the text layout.
bool isPlainCharacter(uint code, QChar::Script script)
{
    switch (script) {
    case QChar::Script_Common:
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
        break;
    default:
        return false;
    }
    if (code == QChar::ObjectReplacementCharacter) {
        return false;
    }
    switch (QChar::category(code)) {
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
        return true;
    default:
        return false;
    }
}

// Whether `text` is kept as a short text drawn again and again: no control character, no format character but the
// right-to-left mark (a word read right to left is drawn between two), no line or paragraph separator (the text
// layout would break the line there or show them otherwise than a drawn text does).
bool isLabel(const QString& text)
{
    if (text.size() > GlyphRunCache::kMaxLabelUnits) {
        return false;
    }
    for (const QChar character : text) {
        switch (character.category()) {
        case QChar::Other_Format:
            if (character.unicode() == 0x200F) {
                break;
            }
            return false;
        case QChar::Other_Control:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return false;
        default:
            break;
        }
    }
    return true;
}

} // namespace

QVector<QGlyphRun> GlyphRunCache::shapeThroughLayout(const QFont& font, const QString& text)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    QVector<QGlyphRun> runs;
    if (!line.isValid()) {
        return runs;
    }
    const qreal baseline = line.y() + line.ascent();
    for (QGlyphRun run : line.glyphRuns()) {
        QVector<QPointF> positions = run.positions();
        for (QPointF& position : positions) {
            position.ry() -= baseline;
        }
        run.setPositions(positions);
        runs.push_back(run);
    }
    return runs;
}

bool GlyphRunCache::shapesLoneCharactersByMap(const QRawFont& face)
{
    // Tables of the other shaping model would be read instead of the OpenType ones.
    for (const char* tag : {"morx", "mort", "kerx"}) {
        if (!face.fontTable(tag).isEmpty()) {
            return false;
        }
    }
    return substitutesOnlyWhenAsked(face.fontTable("GSUB")) && positionsOnlyPairs(face.fontTable("GPOS"));
}

QVector<QGlyphRun> GlyphRunCache::shape(const QFont& font, FontTable* table, const QString& text)
{
    const uint code = codePointOf(text);
    const QChar::Script script = code != 0 ? QChar::script(code) : QChar::Script_Unknown;
    // Letter and word spacing and capitals change what the text layout makes of a text: shaped there.
    const bool plainFont
        = font.capitalization() == QFont::MixedCase && font.letterSpacing() == 0 && font.wordSpacing() == 0;
    if (code == 0 || !plainFont || !isPlainCharacter(code, script)) {
        ++m_layouts;
        return shapeThroughLayout(font, text);
    }
    ScriptFace& known = table->scripts[script];
    if (known.state == ScriptFace::State::ByMap && known.face.supportsCharacter(code)) {
        // The face the text layout takes first holds the character: its glyph, at the origin.
        const QVector<quint32> glyphs = known.face.glyphIndexesForString(text);
        if (glyphs.size() == 1 && glyphs.front() != 0) {
            QGlyphRun run;
            run.setRawFont(known.face);
            run.setGlyphIndexes(glyphs);
            run.setPositions({QPointF(0, 0)});
            return {run};
        }
    }
    ++m_layouts;
    QVector<QGlyphRun> runs = shapeThroughLayout(font, text);
    if (known.state != ScriptFace::State::Unknown || runs.size() != 1) {
        return runs;
    }
    // The probe: the face the layout took, when it is the font's own (not a fallback for a character it lacks), is
    // the face of every character of the script that face holds.
    const QGlyphRun& run = runs.front();
    const QRawFont face = run.rawFont();
    if (!face.isValid() || face.familyName().compare(font.family(), Qt::CaseInsensitive) != 0) {
        return runs; // a fallback face or a face put in place of the family: the next character tries again
    }
    const bool byMap = run.glyphIndexes().size() == 1 && run.positions().size() == 1
        && run.positions().front() == QPointF(0, 0) && face.glyphIndexesForString(text) == run.glyphIndexes()
        && shapesLoneCharactersByMap(face);
    known.state = byMap ? ScriptFace::State::ByMap : ScriptFace::State::ByLayout;
    if (byMap) {
        known.face = face;
    }
    return runs;
}

GlyphRunCache::FontTable* GlyphRunCache::tableOf(const QFont& font)
{
    // A painter given the same font again holds a new copy of it: equal, but compared field by field. Kept from
    // then on, the copy compares at a glance.
    if (m_lastTable != nullptr && !font.isCopyOf(m_lastFont) && font == m_lastFont) {
        m_lastFont = font;
    }
    if (m_lastTable == nullptr || !(font == m_lastFont)) {
        if (m_entries >= kMaxEntries) {
            m_tables.clear();
            m_entries = 0;
        }
        m_lastTable = &m_tables[font];
        m_lastFont = font;
    }
    return m_lastTable;
}

GlyphRunCache::FontTable* GlyphRunCache::roomForOneMore(const QFont& font)
{
    if (m_entries >= kMaxEntries) {
        m_tables.clear();
        m_entries = 0;
        m_lastTable = &m_tables[font];
    }
    ++m_entries;
    return m_lastTable;
}

GlyphRunCache::Kept GlyphRunCache::keep(QVector<QGlyphRun> runs)
{
    Kept kept;
    kept.pieces.reserve(runs.size());
    for (const QGlyphRun& run : runs) {
        Piece piece {run.rawFont(), run.flags(), run.glyphIndexes(), run.positions()};
        const int count = std::min(piece.glyphs.size(), piece.positions.size());
        piece.glyphs.resize(count);
        piece.positions.resize(count);
        kept.pieces.push_back(std::move(piece));
    }
    kept.runs = std::move(runs);
    return kept;
}

const GlyphRunCache::Kept* GlyphRunCache::keptOf(const QFont& font, const QString& text)
{
    // Most texts of a page are one UTF-16 unit: kept by that unit, found without hashing or comparing a text.
    if (text.size() == 1) {
        const ushort unit = text.at(0).unicode();
        // A soft hyphen shows nothing when a text is drawn, but the text layout shows it as a hyphen at a line's end.
        if (unit == QChar::SoftHyphen) {
            return nullptr;
        }
        FontTable* table = tableOf(font);
        auto known = table->units.constFind(unit);
        if (known == table->units.constEnd()) {
            table = roomForOneMore(font);
            known = table->units.insert(unit, keep(shape(font, table, text)));
        }
        return &known.value();
    }
    if (text.isEmpty() || text.contains(QChar::SoftHyphen) || (text.size() > kMaxUnits && !isLabel(text))) {
        return nullptr;
    }
    FontTable* table = tableOf(font);
    auto known = table->runs.constFind(text);
    if (known == table->runs.constEnd()) {
        table = roomForOneMore(font);
        known = table->runs.insert(text, keep(shape(font, table, text)));
    }
    return &known.value();
}
