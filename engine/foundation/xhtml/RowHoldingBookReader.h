#ifndef READCORE_ENGINE_FOUNDATION_XHTML_ROWHOLDINGBOOKREADER_H
#define READCORE_ENGINE_FOUNDATION_XHTML_ROWHOLDINGBOOKREADER_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/foundation/xhtml/AbstractBookReader.h"

class TextStyle;

// The book reader the XHTML parser writes to: it passes every call on to the parser's sink, but can hold back the
// start of a table row until the row shows something. While it holds, the calls that only make the row's frame
// (paragraph starts and ends and their styles, the regions of a table's start, of a row and of its cells, the hand-over
// of collected text, the row's anchors) are kept in order; the first call that writes anything else (text, a picture, a
// link, another region) gives them to the sink first. A row that ends up showing nothing can so be dropped whole (a
// table in the row's first cell before any text: no empty row stands above it), and so can the rest of a row after a
// table in one of its cells that shows nothing more (no empty row below the inner table), the start of the table's next
// part being held on until a row of that part shows something or the table ends.
//
// Queries go to the sink; the paragraph counter counts the paragraphs held back as begun. Thread-safety: that of
// the parser that owns it.
class RowHoldingBookReader : public AbstractBookReader
{
public:
    // `sink` is borrowed and must outlive this reader.
    explicit RowHoldingBookReader(AbstractBookReader* sink);
    ~RowHoldingBookReader() override;

    // Starts holding the frame calls that follow; while it holds already, it goes on holding what it holds.
    void hold();
    // Whether it holds, nothing having been written since hold().
    bool holding() const { return m_holding; }
    // Gives the calls held to the sink, in order, and stops holding.
    void release()
    {
        m_holding = false;
        if (!m_held.empty()) {
            releaseHeld(); // (nothing held, so no paragraph counted either: the common case, at every text piece)
        }
    }
    // Forgets the calls held and stops holding.
    void drop();
    // The number of calls held so far (0 when it does not hold), and forgetting those held after the first `count`
    // of them while holding on.
    std::size_t heldCalls() const { return m_held.size(); }
    void dropAfter(std::size_t count);

    void beginParagraph(int32_t kind) override;
    void endParagraph() override;
    void addParagraphStyle(const TextStyle& style) override;
    void addStyle(const TextStyle& style, bool toParser) override;
    void startTextType(int32_t kind) override;
    void endTextType(int32_t kind) override;
    void addData(const std::string& text) override;
    void passDataToParser() override;
    void flushData() override;
    void addIsExistAttribute(bool flag) override;
    void addAttribute(int32_t key, int32_t value) override;
    std::optional<ImageSize> addImage(const std::string& archivePath, const std::string& memberPath,
                                      const TextStyle& style, int32_t maxWidth, int32_t maxHeight) override;
    void addRowAnchor(const std::string& key) override;

    BookModel* getBookModel() override { return m_sink->getBookModel(); }
    bool isForward() const override { return m_sink->isForward(); }
    int32_t getBlockIndex() const override { return m_sink->getBlockIndex(); }
    int64_t getParagraphCounter() const override;
    int32_t getLinkCounter() const override { return m_sink->getLinkCounter(); }
    void setLinkCounter(int32_t counter) override;
    int32_t getPageIndex() const override { return m_sink->getPageIndex(); }
    int32_t getTextSize() const override { return m_sink->getTextSize(); }
    void loadBookFonts(FontFaceMap& fontFaces, std::map<std::string, std::string>& registeredFonts) override
    {
        m_sink->loadBookFonts(fontFaces, registeredFonts);
    }
    void addKeptParagraphStyle(const TextStyle& style, uint64_t keptStyle) override;
    void takeData(std::string&& text) override;

private:
    enum class Call {
        BeginParagraph,
        EndParagraph,
        ParagraphStyle,
        Style,
        StyleOnly,
        StartType,
        EndType,
        Pass,
        Flush,
        Anchor
    };
    struct Held
    {
        Call call = Call::Flush;
        int32_t kind = 0;
        std::unique_ptr<TextStyle> style;
        std::string key; // an anchor's
    };

    void keep(Call call, int32_t kind = 0, const TextStyle* style = nullptr);
    // release() of the calls held.
    void releaseHeld();

    AbstractBookReader* const m_sink;
    bool m_holding = false;
    std::vector<Held> m_held;
    int64_t m_heldParagraphs = 0;
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_ROWHOLDINGBOOKREADER_H
