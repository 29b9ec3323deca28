#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTWIDTHCACHE_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTWIDTHCACHE_H

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include <QString>

#include "engine/foundation/base/Mutex.h"

class LockFreeReaders;

// Text widths in the reader's fonts, for the engine's line breaking and for the page layout, which must agree to
// the pixel: the layout places exactly the text the engine put on a page.
//
// The width of a text in a font of some pixel size and family is the font's own advance of the text
// (QFontMetrics::horizontalAdvance), kerning between its characters included. A character that follows another
// one of its word is as wide as the advance of the pair less that of the character before it, so that the font's
// kerning between the two (the "T" of "This" moving under the "h") is kept when the layout places the characters
// one by one. A font is made as the page painting makes the font of a word (PainterService::textFont: the family
// alone, an empty family standing for the application font's, the pixel size set unless below 1, bold weight 75,
// the italic style): text is measured in the face it is painted in, a face put in place of a missing family
// included, or its words would overlap or leave gaps.
//
// The engine measures one character at a time, hundreds of thousands of times per book, and shaping each again
// costs more than the rest of the layout. So every font (pixel size, family, bold, italic) is made once, keeps
// its metrics, and remembers the width of every text measured in it; a single character that shaping leaves as
// the font's own glyph for it is measured by that glyph's advance, without shaping, and so is a pair of such
// characters of the Latin script or common to all that the face's layout tables set side by side
// (PlainGlyphPairs): by the two glyphs' advances, added and rounded as shaping adds and rounds them. The width of
// a single UTF-16 unit, and of a pair seen before, is then read without a lock (a pair's reader counted in while
// it reads, so that the room a font outgrew is freed once no thread reads it); other texts are looked up under the
// font's lock.
//
// Thread-safety: every operation may be called from any thread at the same time (both pagination threads and
// the page preparation measure at once). A font is used for measuring by one thread at a time, under its lock.
// Needs a QGuiApplication. Ownership: fonts handed out belong to the cache and stay valid while it lives.
class TextWidthCache
{
public:
    class Font;

    TextWidthCache();
    ~TextWidthCache();
    TextWidthCache(const TextWidthCache&) = delete;
    TextWidthCache& operator=(const TextWidthCache&) = delete;

    // The font of `pixelSize` pixels in `family`, bold and italic as asked, made on first use. Never null.
    Font* font(int pixelSize, const QString& family, bool bold = false, bool italic = false);

    // The width of `text` in `font`, in pixels.
    static int textWidth(Font* font, const QString& text);
    // The same for a UTF-8 text (the engine's form).
    static int textWidth(Font* font, const std::string& utf8);

    // The width of `text` when it follows `previous` (one character each): the advance of both less that of
    // `previous`. Texts of other lengths: textWidth of `text`.
    static int textWidthAfter(Font* font, const QString& previous, const QString& text);
    static int textWidthAfter(Font* font, const std::string& previous, const std::string& utf8);
    int textWidthAfter(int pixelSize, const QString& previous, const QString& text, const QString& family,
                       bool bold = false, bool italic = false);

    // textWidth(font(pixelSize, family, bold, italic), text).
    int textWidth(int pixelSize, const QString& text, const QString& family, bool bold = false, bool italic = false);

    // The Latin face of the reading pair that goes with `family` (empty: the application font's family): the
    // family itself when it is a Latin face (one that covers no CJK writing system, or one this machine does not
    // have), else kLatinFamily. Latin letters, digits and the punctuation touching them are measured and painted in
    // it (ScriptFaceRule). Looked up once per family.
    static QString latinPartnerOf(const QString& family);
    // The face the CJK characters (wide ones) of a text in `family` (empty: the application font's family) are
    // painted in, so that a run of CJK text shows in one face and not in whichever face the font configuration
    // finds first for each character (kanji in a Song face, kana in a sans face): `family` when it covers a CJK
    // writing system, else `readerFamily` (the reader's font) when that one does, else the interface's CJK face
    // (InterfaceFont::cjkFamily), else `family`. Wide characters take a fixed room, so the face changes no width.
    static QString cjkFaceOf(const QString& family, const QString& readerFamily);
    // The Latin face paired with a CJK reading face.
    static constexpr const char* kLatinFamily = "DejaVu Serif";

    // Bytes the fonts made so far hold for the widths of character pairs.
    std::size_t pairTableBytes();
    // Bytes the fonts made so far hold for the widths of single UTF-16 units, in pages and their groups.
    std::size_t unitPageBytes();
    // Character pairs measured through the toolkit's shaping so far, in every font made (textWidthAfter): a pair
    // once per font, unless its font keeps more pairs than its table has room for; pairs set side by side are not.
    std::size_t shapedPairs();

    // Loads on the calling thread what the toolkit keeps per thread for measuring text of `pixelSize` pixels in
    // `family` (empty: the application font's family) and in its Latin partner, plain and bold: the faces and the
    // font engines of the fonts this cache makes for them, with those of the faces put in place of characters they
    // lack among the common letters, digits and punctuation of CJK and Latin text. Changes no width: every width
    // is the one a font made later measures.
    static void loadFaces(int pixelSize, const QString& family);

    // The width of `text` measured now in a font made for this call alone, without any cache: the value every
    // cached width equals.
    static int measureUncached(int pixelSize, const QString& text, const QString& family, bool bold = false,
                               bool italic = false);

private:
    class Faces;

    const std::unique_ptr<LockFreeReaders> m_pairReaders; // of every font's pair tables
    const std::unique_ptr<Faces> m_faces; // the layout tables of the fonts' faces; outlives the fonts
    Mutex m_mutex;
    std::map<std::tuple<int, QString, bool, bool>, std::unique_ptr<Font>> m_fonts GUARDED_BY(m_mutex);
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTWIDTHCACHE_H
