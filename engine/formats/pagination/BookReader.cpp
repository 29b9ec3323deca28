#include "engine/formats/pagination/BookReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <utility>

#include "engine/formats/book/FormatUtil.h"
#include "engine/formats/client/ClientService.h"
#include "engine/formats/client/LocalService.h"
#include "engine/formats/client/ReadAreaConfig.h"
#include "engine/formats/pagination/BookParser.h"
#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/foundation/base/StringUtil.h"
#include "engine/foundation/base/SystemError.h"
#include "engine/foundation/base/UnicodeUtil.h"
#include "engine/foundation/io/FilePath.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/text/PageAddress.h"
#include "engine/foundation/text/Position.h"
#include "engine/foundation/text/TextStyle.h"

namespace {

bool isAuto(const TextStyleLength& length)
{
    return length.value == TextStyle::kAutoValue && length.unit == TextStyle::kUnitPx;
}

// numerator / denominator * factor in single precision, truncated toward zero and kept in the int32 range;
// 0 when the denominator is not positive.
int32_t proportionalSide(int32_t numerator, int32_t denominator, int32_t factor)
{
    if (denominator <= 0) {
        return 0;
    }
    const float value = static_cast<float>(numerator) / static_cast<float>(denominator) * static_cast<float>(factor);
    if (!(value > -2147483520.0f && value < 2147483520.0f)) {
        return value > 0 ? std::numeric_limits<int32_t>::max() : 0;
    }
    return static_cast<int32_t>(value);
}

} // namespace

BookReader::BookReader(std::shared_ptr<BookModel> bookModel, bool forward, const std::string& folder,
                       const ReadAreaConfig* config, LocalService* localService, ClientService* clientService,
                       BookParser* bookParser, bool debug)
    : m_logger(LogInstanceProducer::getInstance()->getLogInstance())
    , m_tag("BookReader ")
    , m_bookModel(std::move(bookModel))
    , m_forward(forward)
    , cacheFolder(folder)
    , m_config(config)
    , m_localService(localService)
    , m_clientService(clientService)
    , m_bookParser(bookParser)
    , m_debug(debug)
    , m_bookInfo(m_bookModel->getBookInfo())
    , m_textModel(m_bookModel.get())
    , m_resourceDataService(m_bookInfo)
    , m_imageService(m_bookModel.get(), config)
{
    if (m_bookParser != nullptr) {
        m_bookParser->setCancelSource(m_bookModel.get());
    }
}

BookReader::~BookReader()
{
    m_logger->info(m_tag, "BookReader::~BookReader()");
}

void BookReader::init(bool record)
{
    m_logger->info(m_tag, "BookReader init start...");
    paragraphCounter = -1;
    linkCounter = 0;
    imageIndex = 0;
    recordModel = record;
    m_logger->info(m_tag, "BookReader init pageService->init()");
    m_bookParser->init();
    m_logger->info(m_tag, "BookReader textModel->init()");
    m_textModel.init();
    m_logger->info(m_tag, "BookReader init finish");
    clearPieces();
}

bool BookReader::startBlock(int32_t index)
{
    blockIndex = index;
    paragraphCounter = -1;
    imageIndex = 0;
    linkCounter = 0;
    clearPieces();
    bool started = true;
    if (recordModel) {
        const std::string fileName = cacheFolder + std::to_string(index) + ".cache";
        // Readers learn that the file is being written before it is emptied (the text model says it again).
        m_bookModel->beginBlockFile(index);
        if (emptyBlockFile(fileName)) {
            started = m_textModel.startBlock(index, fileName);
        } else {
            // Appending to what an earlier parse left in the file would corrupt the block: it fails instead.
            m_textModel.startFailedBlock(index);
            started = false;
        }
    }
    // The parser keeps the widths it was given from block to block; they are asked again when either direction
    // had fonts registered since this one's last block (a CSS family may stand for a face of the book now).
    const uint64_t fontRegistrations = m_bookModel->getFontRegistrations();
    if (fontRegistrations != m_fontRegistrations) {
        m_fontRegistrations = fontRegistrations;
        m_bookParser->forgetMeasuredWidths();
    }
    m_bookParser->startBlock(index);
    return started;
}

bool BookReader::emptyBlockFile(const std::string& fileName)
{
    std::FILE* existing = std::fopen(fileName.c_str(), "rb");
    if (existing != nullptr) {
        std::fclose(existing);
    } else if (errno == ENOENT) {
        return true; // the text model creates it
    }
    // Reopening for writing leaves the file empty. A file that exists but cannot be read is emptied too.
    std::FILE* emptied = std::fopen(fileName.c_str(), "wb");
    if (emptied == nullptr) {
        const int error = errno;
        const std::string reason = systemErrorText(error);
        // "Cannot open this file".
        std::fputs("\xE6\x97\xA0\xE6\xB3\x95\xE6\x89\x93\xE5\xBC\x80\xE6\xAD\xA4\xE6\x96\x87\xE4\xBB\xB6\n", stdout);
        std::printf("open fail errno = %d reason = %s \n", error, reason.c_str());
        std::fflush(stdout);
        m_logger->info(
            m_tag, "delete fail : open fail reason = " + reason + " errno = " + intToString(error) + "  " + fileName);
        return false;
    }
    std::fclose(emptied);
    return true;
}

bool BookReader::flushTextModel()
{
    return !recordModel || m_textModel.flush();
}

bool BookReader::closeTextModel()
{
    return recordModel && m_textModel.close();
}

bool BookReader::isDebugTrace() const
{
    return m_bookParser->isDebugTrace();
}

bool BookReader::publishBlockPart()
{
    std::shared_ptr<const BlockPageMap> pages = m_bookParser->getFinishedPages();
    if (!pages) {
        return false;
    }
    // The records first: a reader that finds a page finds its paragraphs.
    if (recordModel && !m_textModel.publishPart()) {
        return false;
    }
    m_bookModel->setBlockPageMap(blockIndex, std::move(pages));
    return true;
}

void BookReader::beginParagraph(int32_t kind)
{
    ++paragraphCounter;
    if (recordModel) {
        m_textModel.addParagraphAddress(paragraphCounter);
    }
    if (m_paragraphListener) {
        m_paragraphListener();
    }
    const auto paragraph
        = static_cast<int32_t>(std::min<int64_t>(paragraphCounter, std::numeric_limits<int32_t>::max()));
    m_bookParser->beginParagraph(paragraph, kind);
    clearPieces();
}

void BookReader::endParagraph()
{
    if (recordModel) {
        m_textModel.addText(pendingPieces.data(), m_pieceCount);
    }
    clearPieces();
    m_bookParser->endParagraph();
    recordRowAnchors();
}

void BookReader::endBlock()
{
    m_bookParser->endBlock(); // ends the block's last paragraph, maybe a table row
    recordRowAnchors();
}

void BookReader::recordRowAnchors()
{
    if (!m_bookParser->hasRowAnchorPages()) {
        return;
    }
    // The anchors of a row: on the page that shows them, now that the row is laid out.
    for (const auto& [key, page] : m_bookParser->takeRowAnchorPages()) {
        Position position;
        if (m_bookModel->getAddressPosition(key, &position, m_forward)) {
            m_bookModel->recordAnchor(m_forward, key, PageAddress(blockIndex, page), position);
        }
    }
}

void BookReader::addParagraphStyle(const TextStyle& style)
{
    if (recordModel) {
        m_textModel.addTextStyle(style);
    }
    m_bookParser->addParagraphStyle(&style);
}

void BookReader::addKeptParagraphStyle(const TextStyle& style, uint64_t keptStyle)
{
    if (recordModel) {
        m_textModel.addTextStyle(style, keptStyle);
    }
    m_bookParser->addParagraphStyle(&style, keptStyle);
}

void BookReader::addStyle(const TextStyle& style, bool toParser)
{
    if (recordModel) {
        m_textModel.addTextStyle(style);
    }
    if (toParser) {
        m_bookParser->addStyle(&style);
    }
}

void BookReader::startTextType(int32_t kind)
{
    flushData();
    if (recordModel) {
        m_textModel.beginTextType(kind);
    }
    m_bookParser->startTextType(kind);
}

void BookReader::endTextType(int32_t kind)
{
    if (recordModel) {
        m_textModel.endTextType(kind);
    }
    m_bookParser->endTextType();
}

std::string& BookReader::nextPiece()
{
    if (m_pieceCount == pendingPieces.size()) {
        pendingPieces.emplace_back();
    }
    return pendingPieces[m_pieceCount++];
}

void BookReader::trimPieces()
{
    const std::size_t used = std::min(m_pieceCount, kKeptPieces);
    for (std::size_t i = 0; i < used; ++i) {
        if (pendingPieces[i].capacity() > kKeptPieceRoom) {
            std::string().swap(pendingPieces[i]);
        }
    }
    if (pendingPieces.size() > kKeptPieces) {
        pendingPieces.resize(kKeptPieces);
    }
    m_pieceCount = 0;
    m_passedPieces = 0;
}

void BookReader::addData(const std::string& text)
{
    if (!text.empty()) {
        nextPiece().assign(text); // into the room a piece of an earlier paragraph left, when it is large enough
    }
}

void BookReader::takeData(std::string&& text)
{
    if (!text.empty()) {
        // The room the piece had goes back to the caller, for its next piece.
        nextPiece().swap(text);
    }
}

void BookReader::passDataToParser()
{
    if (m_pieceCount == 0) {
        return;
    }
    m_passedPieces = m_pieceCount;
    if (m_pieceCount == 1) {
        m_bookParser->addData(pendingPieces.front());
        return;
    }
    // Joined in one buffer of the text's size: appending piece by piece would copy a long paragraph again and
    // again and hold up to twice its size.
    std::size_t size = 0;
    for (std::size_t i = 0; i < m_pieceCount; ++i) {
        size += pendingPieces[i].size();
    }
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < m_pieceCount; ++i) {
        text += pendingPieces[i];
    }
    m_bookParser->addData(text);
}

void BookReader::flushData()
{
    if (recordModel) {
        m_textModel.addText(pendingPieces.data(), m_pieceCount);
    }
    clearPieces();
}

void BookReader::addRowAnchor(const std::string& key)
{
    int32_t pending = 0;
    for (std::size_t i = m_passedPieces; i < m_pieceCount; ++i) {
        pending += BookParser::rowCharacterCount(pendingPieces[i]);
    }
    m_bookParser->addRowAnchor(key, pending);
}

void BookReader::addIsExistAttribute(bool flag)
{
    if (recordModel) {
        m_textModel.addIsExistAttribute(flag);
    }
}

void BookReader::addAttribute(int32_t key, int32_t value)
{
    if (recordModel) {
        m_textModel.addAttribute(key, value);
    }
}

int32_t BookReader::getPageIndex() const
{
    return m_bookParser->getPageCount();
}

int32_t BookReader::getTextSize() const
{
    return m_config->textSize;
}

void BookReader::loadBookFonts(FontFaceMap& fontFaces, std::map<std::string, std::string>& registeredFonts)
{
    if (m_clientService != nullptr) {
        m_clientService->loadBookFonts(fontFaces, registeredFonts);
        m_bookModel->noteFontsRegistered(); // the other direction asks its widths again at its next block
        m_bookParser->forgetMeasuredWidths(); // a CSS family may stand for a face of the book now
    }
}

std::optional<ImageSize> BookReader::readImageSize(const std::string& archivePath, const std::string& memberPath)
{
    int32_t bytesRead = 0;
    const std::unique_ptr<char[]> header = m_resourceDataService.getData1(
        static_cast<int32_t>(ImageHeaderReader::kHeaderSize), archivePath, memberPath, &bytesRead);
    if (header == nullptr || bytesRead <= 0) {
        return std::nullopt;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(header.get());
    const auto length = static_cast<std::size_t>(bytesRead);
    const int32_t type = m_imageHeaderReader.getImageType(bytes, length);
    // An SVG picture has no header with a size: the platform's reader renders it to learn its size. (A compressed
    // one, ".svgz", begins as any gzip file does.)
    const auto drawingName = [&memberPath] {
        const std::string lower = UnicodeUtil::toLower(memberPath);
        return endsWith(lower, ".svg") || endsWith(lower, ".svgz");
    };
    const bool svg = type == ImageHeaderReader::kUnknownImage && drawingName();
    if (type == ImageHeaderReader::kJpegImage || svg) {
        if (m_localService == nullptr) {
            return std::nullopt;
        }
        return m_localService->getImageSize(m_bookInfo, archivePath, memberPath);
    }
    return m_imageHeaderReader.getImageSize(bytes, length, type);
}

std::optional<ImageSize> BookReader::addImage(const std::string& archivePath, const std::string& memberPath,
                                              const TextStyle& style, int32_t maxWidth, int32_t maxHeight)
{
    const std::string imagePath = archiveMemberPath(archivePath, memberPath);
    static_cast<void>(m_bookModel->setImagePath(blockIndex, imageIndex, imagePath)); // blocks without a map keep none
    if (recordModel) {
        m_textModel.addImage(imageIndex, imagePath);
    }

    if (!m_imageService.hasImage(blockIndex, imageIndex)) {
        auto cached = imageSizeCache.find(memberPath);
        if (cached == imageSizeCache.end()) {
            cached = imageSizeCache.emplace(memberPath, readImageSize(archivePath, memberPath)).first;
        }
        if (cached->second.has_value()) {
            m_imageService.setImageOriginalSize(blockIndex, imageIndex, *cached->second);
        }
    }
    std::optional<ImageSize> fitted = m_imageService.getImageSize(blockIndex, imageIndex);
    if (!fitted.has_value()) {
        // It shows nothing; it keeps its element and its number, so that the next picture does not take its
        // place in the text model.
        m_bookParser->addUnloadedImage();
        ++imageIndex;
        return std::nullopt;
    }
    ImageSize size = *fitted;

    // The CSS size, an "auto" side taking the other side's length.
    const TextStyleLength* widthLength = style.getLength(TextStyle::kLengthWidth);
    const TextStyleLength* heightLength = style.getLength(TextStyle::kLengthHeight);
    TextStyleLength width = widthLength != nullptr ? *widthLength : TextStyleLength();
    TextStyleLength height = heightLength != nullptr ? *heightLength : TextStyleLength();
    if (isAuto(width)) {
        width = height;
    } else if (isAuto(height)) {
        height = width;
    }
    const auto baseOf = [this](const TextStyleLength& length, int32_t areaSide) {
        return length.unit == TextStyle::kUnitPt || length.unit == TextStyle::kUnitEm ? m_config->textSize : areaSide;
    };
    const int32_t widthBase = baseOf(width, m_config->readWidth);
    const int32_t heightBase = baseOf(height, m_config->readHeight);
    const float step = m_config->density;
    if (width.value > 0) {
        const int32_t w = TextStyle::lengthToPixel(width.value, width.unit, widthBase, step, widthBase);
        const int32_t h = height.value > 0
            ? TextStyle::lengthToPixel(height.value, height.unit, heightBase, step, heightBase)
            : proportionalSide(w, size.width, size.height);
        m_imageService.scaleImageSize(w, h, &size, maxWidth, maxHeight);
    } else if (height.value > 0) {
        const int32_t h = TextStyle::lengthToPixel(height.value, height.unit, heightBase, step, heightBase);
        const int32_t w = proportionalSide(h, size.height, size.width);
        m_imageService.scaleImageSize(w, h, &size, maxWidth, maxHeight);
    }
    static_cast<void>(
        m_imageService.setImageSize(blockIndex, imageIndex, size)); // the map exists: getImageSize used it

    m_bookParser->addImage(size);
    m_bookParser->getCurrentPosition(&m_position);
    m_bookModel->addImageKey(m_forward, static_cast<int64_t>(blockIndex) * 100000 + imageIndex,
                             m_position.getCurrentNumber());
    ++imageIndex;
    return size;
}
