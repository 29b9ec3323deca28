#include "tests/engine/foundation/xhtml/RecordingBookReader.h"

#include "engine/foundation/io/File.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/xhtml/XHTMLParser.h"
#include "tests/support/TestFiles.h"

// Copies every property through its getter and setter pair. The line height and the list item
// number are copied only when the source has them.
std::unique_ptr<TextStyle> cloneStyle(const TextStyle& style)
{
    auto copy = std::make_unique<TextStyle>();
    for (const auto& [id, length] : style.lengths()) {
        copy->setLength(id, length);
    }
    if (style.lineHeight() != nullptr) {
        copy->setLineHeight(*style.lineHeight());
    }
    copy->setStyleSheetFlag(style.styleSheetFlag());
    copy->setTraceFlag(style.traceFlag());
    copy->setColour(style.colour());
    copy->setBackgroundColour(style.backgroundColour());
    copy->setBackgroundImage(style.backgroundImage());
    copy->setFontFamily(style.fontFamily());
    copy->setTextAlign(style.textAlign());
    copy->setVerticalAlign(style.verticalAlign());
    copy->setTextDecoration(style.textDecoration());
    copy->setFontStyle(style.fontStyle());
    copy->setFontWeight(style.fontWeight());
    copy->setListStyleType(style.listStyleType());
    if (style.hasListItemNumber()) {
        copy->setListItemNumber(style.listItemNumber());
    }
    // Outer list markers are copied for every level from 1 to kMaxOuterListMarkers, whether or not
    // the source set them.
    for (int32_t levelsUp = 1; levelsUp <= TextStyle::kMaxOuterListMarkers; ++levelsUp) {
        copy->setOuterListMarker(style.outerListStyleType(levelsUp), style.outerListItemNumber(levelsUp), levelsUp);
    }
    copy->setColumnSpan(style.columnSpan());
    copy->setRowSpan(style.rowSpan());
    copy->setCellColumn(style.cellColumn());
    copy->setRightRun(style.rightRun());
    copy->setDirection(style.direction());
    copy->setTableColumns(style.tableColumns());
    for (const TextStyle::BorderSide side : {TextStyle::BorderSide::Left, TextStyle::BorderSide::Top,
                                             TextStyle::BorderSide::Right, TextStyle::BorderSide::Bottom}) {
        copy->setBorderStyle(side, style.borderStyle(side));
        copy->setBorderColour(side, style.borderColour(side));
    }
    return copy;
}

RecordingBookReader::RecordingBookReader(std::shared_ptr<BookModel> model)
    : m_model(std::move(model))
{
    // With no model passed in, a fresh one with a single block entry is created, so getBookModel
    // always has a model to return.
    if (m_model == nullptr) {
        BookInfo book;
        book.bookId = "recording-book-reader";
        m_model = std::make_shared<BookModel>(book);
        m_model->initBlockEntries(1);
    }
}

// The log keeps the full name with its arguments, but cancelOn and throwOn are matched only
// against the part before the first space, so "addData one" matches "addData". throwOn is cleared
// before throwing, so only the next matching call fails, and that call is still logged. cancelOn
// stays set, so every matching call sets the flag again.
void RecordingBookReader::call(const std::string& name)
{
    m_calls.push_back(name);
    // With no space, find returns npos and substr takes the whole name.
    const std::string function = name.substr(0, name.find(' '));
    if (!cancelOn.empty() && function == cancelOn) {
        m_model->setOver(true);
    }
    if (!throwOn.empty() && function == throwOn) {
        throwOn.clear();
        throw std::runtime_error("injected failure in " + function);
    }
}

RecordingBookReader::Paragraph& RecordingBookReader::currentParagraph()
{
    // Text, styles or runs that arrive before any beginParagraph go into a placeholder paragraph
    // of kind -100, so they are still recorded.
    if (m_paragraphs.empty()) {
        m_paragraphs.emplace_back(); // text before the first paragraph
        m_paragraphs.back().kind = -100;
    }
    return m_paragraphs.back();
}

RecordingBookReader::Run* RecordingBookReader::openRun()
{
    std::vector<Run>& runs = currentParagraph().runs;
    // Searches from the newest run backwards, so the innermost run not yet ended receives text,
    // styles and attributes. Returns null when every run has ended.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        if (!run->ended) {
            return &*run;
        }
    }
    return nullptr;
}

void RecordingBookReader::writePending()
{
    // The pending pieces are joined and written both to the paragraph and to its open run. An
    // empty join writes nothing.
    std::string text;
    for (const std::string& piece : m_pending) {
        text += piece;
    }
    m_pending.clear();
    if (text.empty()) {
        return;
    }
    currentParagraph().text += text;
    if (Run* run = openRun()) {
        run->text += text;
    }
}

std::vector<std::string> RecordingBookReader::callsStartingWith(const std::string& prefix) const
{
    std::vector<std::string> result;
    for (const std::string& name : m_calls) {
        if (name.compare(0, prefix.size(), prefix) == 0) {
            result.push_back(name);
        }
    }
    return result;
}

std::vector<std::string> RecordingBookReader::paragraphTexts() const
{
    std::vector<std::string> texts;
    for (const Paragraph& paragraph : m_paragraphs) {
        texts.push_back(paragraph.text);
    }
    return texts;
}

void RecordingBookReader::beginParagraph(int32_t kind)
{
    call("beginParagraph " + std::to_string(kind));
    // The counter starts at -1, so the first paragraph is number 0. Pending text that was never
    // flushed is dropped here.
    ++m_paragraphCounter;
    m_pending.clear();
    m_paragraphs.emplace_back();
    m_paragraphs.back().kind = kind;
}

void RecordingBookReader::endParagraph()
{
    call("endParagraph");
    writePending();
}

void RecordingBookReader::addParagraphStyle(const TextStyle& style)
{
    call("addParagraphStyle");
    currentParagraph().style = cloneStyle(style);
}

void RecordingBookReader::addStyle(const TextStyle& style, bool toParser)
{
    call(std::string("addStyle ") + (toParser ? "true" : "false"));
    Run* run = openRun();
    // Only the first style given to a run is kept. Later addStyle calls for the same run are
    // logged but do not replace it.
    if (run != nullptr && run->style == nullptr) {
        run->style = cloneStyle(style);
    }
}

void RecordingBookReader::startTextType(int32_t kind)
{
    call("startTextType " + std::to_string(kind));
    // Pending text is written before the new run opens, so it belongs to the enclosing run rather
    // than the new one.
    writePending();
    Run run;
    run.kind = kind;
    currentParagraph().runs.push_back(std::move(run));
}

void RecordingBookReader::endTextType(int32_t kind)
{
    call("endTextType " + std::to_string(kind));
    // Ends the newest open run whatever kind is passed.
    if (Run* run = openRun()) {
        run->ended = true;
    }
}

void RecordingBookReader::addData(const std::string& text)
{
    call("addData " + text);
    if (!text.empty()) {
        m_pending.push_back(text);
    }
}

void RecordingBookReader::passDataToParser()
{
    call("passDataToParser");
    // Pending text is copied to the parser text but not cleared, so the next flushData or
    // endParagraph writes the same pieces into the paragraph.
    for (const std::string& piece : m_pending) {
        m_parserText += piece;
    }
}

void RecordingBookReader::flushData()
{
    call("flushData");
    writePending();
}

void RecordingBookReader::addIsExistAttribute(bool flag)
{
    call(std::string("addIsExistAttribute ") + (flag ? "true" : "false"));
}

void RecordingBookReader::addAttribute(int32_t key, int32_t value)
{
    call("addAttribute " + std::to_string(key) + "=" + std::to_string(value));
    if (Run* run = openRun()) {
        run->attributes[key] = value;
    }
}

std::optional<ImageSize> RecordingBookReader::addImage(const std::string& archivePath, const std::string& memberPath,
                                                       const TextStyle& style, int32_t, int32_t)
{
    call("addImage " + archivePath + " " + memberPath);
    m_images.push_back(Image {archivePath, memberPath, cloneStyle(style)});
    // Every image reports 10 by 10, and the maximum width and height are ignored.
    return ImageSize(10, 10);
}

void RecordingBookReader::loadBookFonts(FontFaceMap& fontFaces, std::map<std::string, std::string>& registeredFonts)
{
    ++m_fontLoads;
    for (const auto& face : fontFaces) {
        // emplace leaves a font name that is already registered unchanged.
        registeredFonts.emplace(face.first, "Registered " + face.first);
    }
}

bool parseXhtml(XHTMLParser& parser, const TempFolder& folder, const std::string& name, const std::string& xhtml,
                const std::string& address, int32_t* targetPageIndex)
{
    const std::string path = folder.writeFile(name, xhtml);
    // Clearing the style stack first makes each parse start without styles left over from an
    // earlier one.
    parser.clearStyleStack();
    return parser.readFile(File(path), name, folder.path() + "/", address, targetPageIndex);
}

std::string xhtmlDocument(const std::string& body, const std::string& head)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>" + head
        + "</head>\n<body>" + body + "</body>\n</html>\n";
}
