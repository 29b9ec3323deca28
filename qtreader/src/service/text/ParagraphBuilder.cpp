/*
 * Resolves a Position to its paragraph's bytes. The constructor sets up a block store over the
 * book's cache folder. buildTextParagraph fetches the position's block from that store and
 * brackets the paragraph between its recorded address and the next paragraph's, or the block's
 * end. readOnLoadedBlocks lets the store read further into blocks that pagination was still
 * writing. The store shares the borrowed parse results, and the bytes handed out point into blocks
 * the store owns.
 */
#include "qtreader/src/service/text/ParagraphBuilder.h"

#include <cstdint>
#include <limits>

#include <QDebug>

#include "engine/formats/client/ParseFinishData.h"
#include "engine/formats/pagination/CharBlockCachedStorage.h"
#include "engine/foundation/text/Position.h"

namespace {

void logLine(const QString& text)
{
    qDebug().noquote() << text;
}

// Makes the folder usable as a path prefix for the store: "books/a" becomes "books/a/", while
// "books/a/" stays as it is.
std::string folderWithDelimiter(const QString& folder)
{
    std::string path = folder.toStdString();
    if (path.empty() || path.back() != '/') {
        path.push_back('/');
    }
    return path;
}

// A recorded paragraph address as a block offset; addresses beyond the int32 range cannot lie inside a block
// and become -1 (unknown) so that the decoder refuses them.
int32_t toOffset(int64_t address)
{
    // For example, a recorded address of 3000000000 gives -1; the complete-block case passes it
    // on, and the paragraph decoder rejects it as below 0.
    if (address < std::numeric_limits<int32_t>::min() || address > std::numeric_limits<int32_t>::max()) {
        return -1;
    }
    return static_cast<int32_t>(address);
}

} // namespace

ParagraphBuilder::ParagraphBuilder(ParseFinishData* parseResults, const QString& cacheFolder)
    : m_parseResults(parseResults)
    , m_storage(std::make_unique<CharBlockCachedStorage>(parseResults, folderWithDelimiter(cacheFolder)))
{ }

ParagraphBuilder::~ParagraphBuilder() = default;

void ParagraphBuilder::readOnLoadedBlocks()
{
    m_storage->readOnLoadedParts();
}

bool ParagraphBuilder::buildTextParagraph(ParagraphData* data, const Position& position)
{
    const int32_t blockIndex = position.getBlockIndex();
    const int32_t paragraphIndex = position.getParagraphIndex();
    const BlockData* block = m_storage->getBlockData(blockIndex);
    // This is not the "not yet published" case: true tells the caller to stop waiting, and *data
    // is left exactly as it came in.
    if (block == nullptr) {
        logLine(QStringLiteral("ParagraphBuilder::buildTextParagraph block == nullptr "));
        return true;
    }
    logLine(QStringLiteral("ParagraphBuilder::buildTextParagraph currentNumber : ")
            + QString::number(position.getCurrentNumber()));
    const int32_t startOffset = toOffset(m_parseResults->getParagraphAddress(blockIndex, paragraphIndex));
    logLine(QStringLiteral("ParagraphBuilder::buildTextParagraph startOffset : ") + QString::number(startOffset));
    const int32_t count = m_parseResults->getParagraphCount(blockIndex);
    logLine(QStringLiteral("ParagraphBuilder::buildTextParagraph pCount : ") + QString::number(count));
    int32_t endOffset = block->size;
    // Widened to 64 bits so that paragraphIndex + 1 cannot overflow; with 5 paragraphs, index 4 is
    // the last and ends at block->size, while index 3 ends at paragraph 4's address.
    if (static_cast<int64_t>(paragraphIndex) + 1 < count) {
        endOffset = toOffset(m_parseResults->getParagraphAddress(blockIndex, paragraphIndex + 1));
        logLine(QStringLiteral("ParagraphBuilder::buildTextParagraph endOffset : ") + QString::number(endOffset));
    }
    // A block still being written holds its published paragraphs only, and its last loaded byte ends the last of
    // them: a paragraph outside that part is not there yet.
    if (!block->complete
        && (startOffset < 0 || endOffset < startOffset || endOffset > block->size || paragraphIndex >= count)) {
        logLine(QStringLiteral("ParagraphBuilder::buildTextParagraph paragraph not published yet : ")
                + QString::number(paragraphIndex));
        return false;
    }
    // From here on, a complete block's offsets go out unchecked, even when one is -1 or the end
    // lies before the start.
    data->blockIndex = blockIndex;
    data->paragraphIndex = paragraphIndex;
    data->data = block->data.get();
    data->start = startOffset;
    data->end = endOffset;
    data->blockSize = block->size;
    data->fileName = block->fileName;
    return true;
}
