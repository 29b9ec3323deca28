#ifndef READCORE_QTREADER_COMMON_SRC_UI_GLYPHRUNCACHE_H
#define READCORE_QTREADER_COMMON_SRC_UI_GLYPHRUNCACHE_H

#include <cstddef>
#include <unordered_map>

#include <QFont>
#include <QGlyphRun>
#include <QHash>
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
// Only texts of at most kMaxUnits UTF-16 units and without a soft hyphen are kept (a character, a surrogate pair, a
// letter with one combining mark). The cache forgets everything once it holds kMaxEntries texts. Thread-safety: none;
// one cache serves the painting of one thread. Ownership: the runs handed out belong to the cache and stay valid until
// the next call.
class GlyphRunCache
{
public:
    static constexpr int kMaxUnits = 2;
    static constexpr int kMaxEntries = 20000;

    GlyphRunCache() = default;
    GlyphRunCache(const GlyphRunCache&) = delete;
    GlyphRunCache& operator=(const GlyphRunCache&) = delete;

    // The glyph runs of `text` drawn in `font` with the baseline starting at (0, 0), shaped on first use; null
    // for an empty text, one longer than kMaxUnits and one with a soft hyphen (drawn as a text it shows nothing).
    const QVector<QGlyphRun>* runsOf(const QFont& font, const QString& text);

    // Texts kept, in all fonts.
    int size() const { return m_entries; }

private:
    using Table = QHash<QString, QVector<QGlyphRun>>;
    struct FontHash
    {
        std::size_t operator()(const QFont& font) const { return qHash(font); }
    };

    std::unordered_map<QFont, Table, FontHash> m_tables; // a table stays where it is until the map is cleared
    int m_entries = 0;
    // The table of the font asked for last, and that font (a copy shares its data: equal at a glance).
    QFont m_lastFont;
    Table* m_lastTable = nullptr;
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_GLYPHRUNCACHE_H
