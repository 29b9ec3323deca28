#ifndef READCORE_TESTS_ENGINE_FOUNDATION_XHTML_RECORDINGBOOKREADER_H
#define READCORE_TESTS_ENGINE_FOUNDATION_XHTML_RECORDINGBOOKREADER_H

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/foundation/text/TextStyle.h"
#include "engine/foundation/xhtml/AbstractBookReader.h"

class BookModel;
class TempFolder;
class XHTMLParser;

// A copy of a style as it was handed over (TextStyle itself cannot be copied).
std::unique_ptr<TextStyle> cloneStyle(const TextStyle& style);

// A book reader for tests of the XHTML side: it keeps the calls it gets, both as a flat log of call names
// ("beginParagraph 51", "addData one", ...) and as the paragraphs and runs they build, with the text the way a
// book reader writes it (pending pieces are written by flushData and endParagraph, dropped by beginParagraph).
// It owns a real BookModel (one block) for anchors, link targets, page styles and fonts.
// Not thread-safe: one per thread.
class RecordingBookReader : public AbstractBookReader
{
public:
    struct Run
    {
        int32_t kind = 0;
        std::unique_ptr<TextStyle> style;
        std::map<int32_t, int32_t> attributes;
        std::string text;
        bool ended = false;
    };

    struct Paragraph
    {
        int32_t kind = 0;
        std::unique_ptr<TextStyle> style;
        std::string text; // everything written in the paragraph
        std::vector<Run> runs;
    };

    struct Image
    {
        std::string archivePath;
        std::string memberPath;
        std::unique_ptr<TextStyle> style;
    };

    explicit RecordingBookReader(std::shared_ptr<BookModel> model = nullptr);

    // The call that makes the next matching call throw std::runtime_error ("beginParagraph", "startTextType",
    // "addData", ...); empty for none.
    std::string throwOn;

    // The call that sets the book model's cancel flag when it is made; empty for none.
    std::string cancelOn;

    int32_t blockIndex = 0;
    int32_t pageIndex = 0;
    // When true, the page reached is the paragraph counter (at least 0), so each paragraph has a page of its own.
    bool pageFollowsParagraph = false;
    int32_t textSize = 20;
    bool forward = true;

    const std::vector<std::string>& calls() const { return m_calls; }
    // The calls whose name starts with `prefix`.
    std::vector<std::string> callsStartingWith(const std::string& prefix) const;
    std::vector<Paragraph>& paragraphs() { return m_paragraphs; }
    // The written text of every paragraph, in order.
    std::vector<std::string> paragraphTexts() const;
    std::vector<Image>& images() { return m_images; }
    // The text handed to the page estimation, concatenated over all passDataToParser calls.
    const std::string& parserText() const { return m_parserText; }
    const std::shared_ptr<BookModel>& model() const { return m_model; }
    int32_t fontLoads() const { return m_fontLoads; }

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
    void addRowAnchor(const std::string& /*key*/) override { }
    BookModel* getBookModel() override { return m_model.get(); }
    bool isForward() const override { return forward; }
    int32_t getBlockIndex() const override { return blockIndex; }
    int64_t getParagraphCounter() const override { return m_paragraphCounter; }
    int32_t getLinkCounter() const override { return m_linkCounter; }
    void setLinkCounter(int32_t counter) override { m_linkCounter = counter; }
    int32_t getPageIndex() const override
    {
        return pageFollowsParagraph ? static_cast<int32_t>(m_paragraphCounter < 0 ? 0 : m_paragraphCounter) : pageIndex;
    }
    int32_t getTextSize() const override { return textSize; }
    void loadBookFonts(FontFaceMap& fontFaces, std::map<std::string, std::string>& registeredFonts) override;

private:
    void call(const std::string& name);
    Paragraph& currentParagraph();
    Run* openRun();
    void writePending();

    std::shared_ptr<BookModel> m_model;
    std::vector<std::string> m_calls;
    std::vector<Paragraph> m_paragraphs;
    std::vector<Image> m_images;
    std::vector<std::string> m_pending;
    std::string m_parserText;
    int64_t m_paragraphCounter = -1;
    int32_t m_linkCounter = 0;
    int32_t m_fontLoads = 0;
};

// Writes `xhtml` as `name` into `folder` and parses it with `parser` as block 0 (clearStyleStack, readFile).
bool parseXhtml(XHTMLParser& parser, const TempFolder& folder, const std::string& name, const std::string& xhtml,
                const std::string& address = std::string(), int32_t* targetPageIndex = nullptr);

// `body` inside a minimal XHTML document, with `head` in its head.
std::string xhtmlDocument(const std::string& body, const std::string& head = std::string());

#endif // READCORE_TESTS_ENGINE_FOUNDATION_XHTML_RECORDINGBOOKREADER_H
