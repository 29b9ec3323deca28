#ifndef READCORE_QTREADER_COMMON_SRC_UI_GLYPHRUNCACHE_H
#define READCORE_QTREADER_COMMON_SRC_UI_GLYPHRUNCACHE_H

#include <cstddef>
#include <unordered_map>

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <QVector>

// The glyphs of single characters as the toolkit shapes them in a font, kept for drawing them again.
//
// A page is painted one character at a time (every character stands where the layout measured it), and drawing
// a text makes the toolkit shape it anew: several times the cost of putting the glyphs on the page. A character
// drawn through its kept glyph runs (QPainter::drawGlyphRun at the same baseline start) gives the same pixels as
// QPainter::drawText of it in the same font: the runs are those the toolkit's own text layout makes, the glyphs of
// a fallback face for a character the font lacks included.
//
// Shaping one character through the toolkit's text layout costs as much as loading its glyph twice (its advance is
// measured though nothing needs it). Where a face's shaping of a lone character can only be the glyph its
// character map names, standing at the origin, that glyph is taken from the map instead: for a character of a
// script whose shaping has no rules of its own (Han, kana, bopomofo, Latin, Greek, Cyrillic, common punctuation
// and symbols), that shows ink (letters, numbers, punctuation, symbols), when the font's own face holds it and
// that face has no substitution that applies by default and no positioning that can move a lone glyph. The face
// is the one the text layout itself gave the first character of that script in the font (a probe, shaped the
// usual way and compared with the map). Everything else is shaped through the text layout.
//
// Texts without a soft hyphen are kept: characters (at most kMaxUnits UTF-16 units: a character, a surrogate pair, a
// letter with one combining mark), and the short texts a page draws the same at every painting (the bookmark hint,
// page numbers, list markers, words read right to left: at most kMaxLabelUnits units, none of them a control, a
// format character other than the right-to-left mark, or a line or paragraph separator), which are always shaped
// through the text layout. The cache forgets everything once it holds kMaxEntries texts. Thread-safety: none; one cache
// serves the painting of one thread. Ownership: the runs handed out belong to the cache and stay valid until the next
// call.
class GlyphRunCache
{
public:
    static constexpr int kMaxUnits = 2;
    static constexpr int kMaxLabelUnits = 64;
    static constexpr int kMaxEntries = 20000;

    // One run of a kept text taken apart for drawing: its face, flags, glyphs, and each glyph's place from the
    // baseline start (as many places as glyphs).
    struct Piece
    {
        QRawFont face;
        QGlyphRun::GlyphRunFlags flags;
        QVector<quint32> glyphs;
        QVector<QPointF> positions;
    };
    // A kept text: its runs, and the same runs taken apart (sharing their data).
    struct Kept
    {
        QVector<QGlyphRun> runs;
        QVector<Piece> pieces;
    };

    GlyphRunCache() = default;
    GlyphRunCache(const GlyphRunCache&) = delete;
    GlyphRunCache& operator=(const GlyphRunCache&) = delete;

    // The glyph runs of `text` drawn in `font` with the baseline starting at (0, 0), shaped on first use; null
    // for an empty text, a text that is not kept (see above) and one with a soft hyphen (drawn as a text it shows
    // nothing).
    const QVector<QGlyphRun>* runsOf(const QFont& font, const QString& text)
    {
        const Kept* kept = keptOf(font, text);
        return kept != nullptr ? &kept->runs : nullptr;
    }
    // runsOf() with the runs taken apart; null where runsOf() gives null. Valid until the next call.
    const Kept* keptOf(const QFont& font, const QString& text);

    // Texts kept, in all fonts.
    int size() const { return m_entries; }
    // Texts shaped through the toolkit's text layout since the cache was made (the others came from a face's
    // character map).
    int layoutsMade() const { return m_layouts; }

    // The runs the toolkit's text layout makes of `text` in `font` on one line, moved so that the baseline starts
    // at (0, 0): what runsOf() hands out.
    static QVector<QGlyphRun> shapeThroughLayout(const QFont& font, const QString& text);
    // Whether the shaping of a lone character in `face` is its character map's glyph at the origin: no
    // substitution feature that applies by default, no positioning lookup that can move a lone glyph, no tables of
    // the other shaping model. False for tables that cannot be read.
    static bool shapesLoneCharactersByMap(const QRawFont& face);

private:
    // What a font's face for one script was found to be.
    struct ScriptFace
    {
        enum class State { Unknown, ByMap, ByLayout };
        State state = State::Unknown;
        QRawFont face; // ByMap: the face the text layout takes for the script's characters it holds
    };
    struct FontTable
    {
        QHash<ushort, Kept> units; // texts of one UTF-16 unit, by that unit
        QHash<QString, Kept> runs; // longer texts
        QHash<int, ScriptFace> scripts; // by QChar::Script
    };
    struct FontHash
    {
        std::size_t operator()(const QFont& font) const { return qHash(font); }
    };

    QVector<QGlyphRun> shape(const QFont& font, FontTable* table, const QString& text);
    // `runs` kept, and taken apart.
    static Kept keep(QVector<QGlyphRun> runs);
    // The table of `font` (made on first use; all are forgotten first when the cache is full).
    FontTable* tableOf(const QFont& font);
    // Counts a text about to be kept in the table of `font`, the font asked for last, forgetting everything first
    // when the cache is full; that font's table, where the text goes.
    FontTable* roomForOneMore(const QFont& font);

    std::unordered_map<QFont, FontTable, FontHash> m_tables; // a table stays where it is until the map is cleared
    int m_entries = 0;
    int m_layouts = 0;
    // The table of the font asked for last, and that font (a copy shares its data: equal at a glance).
    QFont m_lastFont;
    FontTable* m_lastTable = nullptr;
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_GLYPHRUNCACHE_H
