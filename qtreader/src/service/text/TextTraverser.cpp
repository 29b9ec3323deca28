/*
 * Walks a range of word elements between two positions, fetching each paragraph through the
 * reading service and handing each word, and each paragraph end, to the subclass hooks.
 * TextBuildTraverser joins the words' text with newlines between paragraphs; WordCountTraverser
 * only counts them. The block's paragraph counts from the parse results let the walk step past a
 * block's last paragraph into the next block.
 */
#include "qtreader/src/service/text/TextTraverser.h"

#include <cstdint>

#include "engine/formats/client/ParseFinishData.h"
#include "engine/foundation/text/Position.h"
#include "qtreader/src/service/text/AbstractReadService.h"
#include "qtreader/src/service/text/TextElement.h"
#include "qtreader/src/service/text/TextParagraphService.h"
#include "qtreader/src/service/text/TextWordElement.h"

namespace {

// (block, paragraph) of `a` before that of `b` in reading order.
bool paragraphBefore(const Position& a, const Position& b)
{
    if (a.getBlockIndex() != b.getBlockIndex()) {
        return a.getBlockIndex() < b.getBlockIndex();
    }
    return a.getParagraphIndex() < b.getParagraphIndex();
}

bool sameParagraph(int32_t block, int32_t paragraph, const Position& position)
{
    return block == position.getBlockIndex() && paragraph == position.getParagraphIndex();
}

} // namespace

TextTraverser::TextTraverser(AbstractReadService* service)
    : readService(service)
{ }

TextTraverser::~TextTraverser() = default;

void TextTraverser::traverse(const Position& start, const Position& end)
{
    // Only block and paragraph are compared here: within one paragraph an end element below the
    // start element passes, and the element loop then runs no times.
    if (paragraphBefore(end, start)) {
        return;
    }
    // Read once; used only when the walk has to step past a paragraph.
    ParseFinishData* const results = readService->getParseFinishData();
    const bool oneParagraph = !paragraphBefore(start, end);
    int32_t block = start.getBlockIndex();
    int32_t paragraph = start.getParagraphIndex();
    while (true) {
        // Element index 0 only names the paragraph; the element bounds are taken below.
        TextParagraphService* const current = readService->getTextParagraphService(Position(block, paragraph, 0));
        if (current == nullptr) {
            return;
        }
        // Example: start (2,5,3) and end (2,7,1) visit elements 3 to the last of paragraph 5, all
        // of paragraph 6, and 0 to 1 of paragraph 7.
        const int32_t first = sameParagraph(block, paragraph, start) ? start.getElementIndex() : 0;
        const int32_t last
            = sameParagraph(block, paragraph, end) ? end.getElementIndex() : current->getParagraphElementCount() - 1;
        for (int32_t i = first; i <= last; ++i) {
            const QPointer<TextElement> element = current->getParagraphElement(i);
            if (!element.isNull() && element->getKind() == TextElement::kWord) {
                visitWord(static_cast<TextWordElement*>(element.data()));
            }
        }
        if (oneParagraph) {
            return;
        }
        // Called before the end check, so the range's last paragraph also gets its end.
        onParagraphEnd();
        if (sameParagraph(block, paragraph, end)) {
            return;
        }
        ++paragraph;
        // Past the last paragraph of a block the range goes on at the first paragraph of the next block that has
        // any; a range whose end lies beyond its block's last paragraph ends there.
        if (results == nullptr) {
            return; // no paragraph counts: nothing beyond the first paragraph can be bounded
        }
        // Skips any block with no paragraphs; reaching the end's block with no paragraph left ends
        // the walk.
        while (paragraph >= results->getParagraphCount(block)) {
            if (block >= end.getBlockIndex()) {
                return;
            }
            ++block;
            paragraph = 0;
        }
    }
}

TextBuildTraverser::TextBuildTraverser(AbstractReadService* service)
    : TextTraverser(service)
{ }

void TextBuildTraverser::visitWord(TextWordElement* word)
{
    text += QString::fromStdString(word->text);
}

QString TextBuildTraverser::getText()
{
    return text;
}

void TextBuildTraverser::onParagraphEnd()
{
    text += QLatin1Char('\n');
}

WordCountTraverser::WordCountTraverser(AbstractReadService* service)
    : TextTraverser(service)
{ }

void WordCountTraverser::visitWord(TextWordElement* /*word*/)
{
    ++count;
}

QString WordCountTraverser::getText()
{
    return QString();
}

void WordCountTraverser::onParagraphEnd() { }
