/*
 * Gathers reading-aloud pieces from decoded paragraphs. A forward step scans from the mark that
 * ended the last piece to the next character that is neither a mark nor a blank, then collects
 * word texts up to the next punctuation mark or the paragraph's end. A backward step walks back
 * over closing marks to the previous piece's last character, then back again to the mark before
 * it. Both steps cross paragraphs and blocks using the reading service's counts, decode each
 * paragraph under the reading core's lock, and emit finish() when the book runs out. peekNext()
 * runs the forward step on copies, so the current piece stays put.
 */
#include "qtreader/src/page/service/TextParagraphTextService.h"

#include <algorithm>
#include <array>

#include <QMutex>
#include <QMutexLocker>

#include "engine/formats/client/ParseFinishData.h"
#include "qtreader/src/service/text/AbstractReadService.h"
#include "qtreader/src/service/text/TextElement.h"
#include "qtreader/src/service/text/TextParagraphService.h"
#include "qtreader/src/service/text/TextWordElement.h"

namespace {

// The first text element of a paragraph: 0 and 1 are its control and style elements.
constexpr int32_t kFirstTextElement = 2;

// Zero for a paragraph that could not be decoded, so callers treat it as holding no text and move
// past it.
int32_t elementCount(const TextParagraphService* paragraph)
{
    return paragraph != nullptr ? paragraph->getParagraphElementCount() : 0;
}

// The text of element `i` when it is a word element; null otherwise (a word's text is never null).
const std::string* wordText(const TextParagraphService* paragraph, int32_t i)
{
    const QPointer<TextElement> element = paragraph->getParagraphElement(i);
    // Controls, styles and any other non-word elements yield null, so every scan below skips them.
    if (element.isNull() || element->getKind() != TextElement::kWord) {
        return nullptr;
    }
    const auto* word = qobject_cast<const TextWordElement*>(element.data());
    return word != nullptr ? &word->text : nullptr;
}

} // namespace

TextParagraphTextService::TextParagraphTextService(AbstractReadService* readService, QMutex* readerLock,
                                                   QObject* parent)
    : QObject(parent)
    , readService(readService)
    , m_readerLock(readerLock)
{ }

TextParagraphTextService::~TextParagraphTextService() = default;

void TextParagraphTextService::setPlayStartPosition(Position* position)
{
    if (position == nullptr) {
        return;
    }
    // The 0 in end matters: the next forward step copies end's index into start, so the search
    // begins at the paragraph's head and passes over the control and style elements as non-words.
    start = Position(position->getBlockIndex(), position->getParagraphIndex(), kFirstTextElement);
    end = Position(position->getBlockIndex(), position->getParagraphIndex(), 0);
    QMutexLocker lock(m_readerLock); // no lock when null
    ParseFinishData* results = readService->getParseFinishData();
    // The block count is read once here and bounds every forward step until the next call. With no
    // parse results it is 0, and a forward step finishes once the current block's paragraphs run
    // out.
    blockCount = results != nullptr ? results->getHtmlFileCount() : 0;
}

QString TextParagraphTextService::nextText()
{
    return forwardStep(&start, &end);
}

Position* TextParagraphTextService::peekNext()
{
    peekStart = start;
    peekEnd = end;
    static_cast<void>(forwardStep(&peekStart, &peekEnd)); // only the positions are wanted
    // The returned pointer is to peekStart, which the next peekNext() overwrites.
    return &peekStart;
}

QString TextParagraphTextService::forwardStep(Position* first, Position* last)
{
    std::string text;
    // The search resumes at the element that ended the previous piece. That is either a
    // punctuation mark, which the scan below skips, or the element count, which sends the step to
    // the next paragraph.
    first->setElementIndex(last->getElementIndex());
    std::unique_ptr<TextParagraphService> paragraph = readParagraph(*first);
    int32_t count = elementCount(paragraph.get());
    // An index at or past the last element means nothing is left here. So does a count of 0 from
    // an undecodable paragraph.
    bool nextParagraph = first->getElementIndex() + 1 >= count;
    for (;;) {
        if (nextParagraph) {
            // Tries the next paragraph in this block, else paragraph 0 of the next block, else the
            // step has reached the end of the book.
            if (first->getParagraphIndex() + 1 < paragraphCount(first->getBlockIndex())) {
                first->setParagraphIndex(first->getParagraphIndex() + 1);
            } else if (first->getBlockIndex() + 1 < blockCount) {
                first->setBlockIndex(first->getBlockIndex() + 1);
                first->setParagraphIndex(0);
            } else {
                // The paragraph is freed before finish(), so no decoded paragraph is held while
                // the receivers run.
                paragraph.reset();
                emit finish();
                return QString();
            }
            first->setElementIndex(kFirstTextElement);
            paragraph = readParagraph(*first);
            count = elementCount(paragraph.get());
        }
        // The piece begins at the first character that is neither a punctuation mark nor a blank.
        int32_t i = std::max(first->getElementIndex(), 0);
        const std::string* word = nullptr;
        for (; i < count; ++i) {
            word = wordText(paragraph.get(), i);
            if (word != nullptr && !isPunctuation(*word) && *word != " ") {
                break;
            }
        }
        // Example: after a piece ended at "," in 2 H, 3 i, 4 ",", 5 " ", 6 y, the scan skips 4 and
        // 5, and the new piece starts at 6.
        if (i < count) {
            first->setElementIndex(i);
            text = *word;
            break;
        }
        // No speakable character is left, so the paragraph counts as used up and the loop moves
        // on.
        first->setElementIndex(count);
        nextParagraph = true;
    }
    last->setBlockIndex(first->getBlockIndex());
    last->setParagraphIndex(first->getParagraphIndex());
    // Non-word elements are skipped without ending the piece. Example: 2 H, 3 i, 4 "," yield "Hi"
    // with end at 4. A paragraph with no later mark yields the rest of its text with end at the
    // count.
    for (int32_t i = first->getElementIndex() + 1; i < count; ++i) {
        const std::string* word = wordText(paragraph.get(), i);
        if (word == nullptr) {
            continue;
        }
        if (isPunctuation(*word)) {
            // Example: "3", ".", "5" reads as 3.5 and the piece goes on. wordTextAt() gives ""
            // past the last element, so a "." that is the paragraph's last element always ends the
            // piece.
            const bool decimalPoint = *word == "." && isDigit(wordTextAt(paragraph.get(), i - 1))
                && isDigit(wordTextAt(paragraph.get(), i + 1));
            if (!decimalPoint) {
                last->setElementIndex(i);
                return QString::fromStdString(text);
            }
        }
        text += *word;
    }
    last->setElementIndex(count);
    return QString::fromStdString(text);
}

QString TextParagraphTextService::previousText()
{
    // The element just before the current piece.
    end = Position(start.getBlockIndex(), start.getParagraphIndex(), start.getElementIndex() - 1);
    std::unique_ptr<TextParagraphService> paragraph = readParagraph(end);
    int32_t count = elementCount(paragraph.get());
    // The clamp keeps end inside the paragraph just read. A count of 0 gives -1, which the loop
    // below treats as nothing left here.
    end.setElementIndex(std::min(end.getElementIndex(), count - 1));
    int32_t stop = -1;
    for (;;) {
        // Back to the last element of an earlier paragraph that can hold text.
        while (end.getElementIndex() < kFirstTextElement) {
            if (end.getParagraphIndex() > 0) {
                end.setParagraphIndex(end.getParagraphIndex() - 1);
            } else {
                int32_t block = end.getBlockIndex() - 1;
                int32_t paragraphs = 0;
                // Blocks that report no paragraphs are skipped. Running past block 0 is the head
                // of the book.
                while (block >= 0 && (paragraphs = paragraphCount(block)) <= 0) {
                    --block;
                }
                if (block < 0) {
                    paragraph.reset();
                    emit finish();
                    return QString();
                }
                end.setBlockIndex(block);
                end.setParagraphIndex(paragraphs - 1);
            }
            paragraph = readParagraph(end);
            count = elementCount(paragraph.get());
            // The search resumes from the new paragraph's last element. An undecodable paragraph
            // gives -1 and is passed over on the next turn of this loop.
            end.setElementIndex(count - 1);
        }
        // Back over the closing marks to the piece's last character; end rests on the first of the marks.
        int32_t i = end.getElementIndex();
        for (; i >= kFirstTextElement; --i) {
            const std::string* word = wordText(paragraph.get(), i);
            if (word == nullptr) {
                continue;
            }
            if (!isPunctuation(*word)) {
                break;
            }
            end.setElementIndex(i);
        }
        // If a character was found, stop holds its index. Otherwise the paragraph held only marks
        // or non-words, end drops below 2, and the outer loop goes to an earlier paragraph.
        if (i >= kFirstTextElement) {
            stop = i;
            break;
        }
        end.setElementIndex(i);
    }
    start = Position(end.getBlockIndex(), end.getParagraphIndex(), kFirstTextElement);
    // start goes just past the nearest mark before stop, or stays at 2 when none precedes it.
    // Example: for 2 H, 3 i, 4 ",", 5 y, 6 o with start at 5, end becomes 4, stop 3 and start 2,
    // and the text is "Hi,".
    for (int32_t i = stop - 1; i >= kFirstTextElement; --i) {
        const std::string* word = wordText(paragraph.get(), i);
        if (word != nullptr && isPunctuation(*word)) {
            start.setElementIndex(i + 1);
            break;
        }
    }
    return textBetween(paragraph.get());
}

bool TextParagraphTextService::isPunctuation(const std::string& text)
{
    // Each mark is compared with the whole element text, so it matches only an element holding
    // that mark and nothing else.
    static const std::array<const char*, 10> kMarks = {"，", ",", "。", ".", "！", "!", "；", ";", "?", "？"};
    for (const char* mark : kMarks) {
        if (text == mark) {
            return true;
        }
    }
    return false;
}

bool TextParagraphTextService::isDigit(const std::string& text)
{
    // Only a single-byte "0" to "9" counts, so full-width digits are not digits here.
    return text.size() == 1 && text[0] >= '0' && text[0] <= '9';
}

std::string TextParagraphTextService::wordTextAt(const TextParagraphService* paragraph, int32_t i)
{
    // The range check lets callers probe i - 1 and i + 1 at a paragraph's edges. Out of range, a
    // non-word or a null paragraph all give "".
    if (paragraph == nullptr || i < kFirstTextElement || i >= paragraph->getParagraphElementCount()) {
        return std::string();
    }
    const std::string* word = wordText(paragraph, i);
    return word != nullptr ? *word : std::string();
}

QString TextParagraphTextService::textBetween(const TextParagraphService* paragraph) const
{
    std::string text;
    if (paragraph != nullptr) {
        // After a forward step, end may lie at the element count, so it is clamped to the last
        // element. Both ends are included.
        const int32_t last = std::min(end.getElementIndex(), paragraph->getParagraphElementCount() - 1);
        for (int32_t i = std::max(start.getElementIndex(), 0); i <= last; ++i) {
            const std::string* word = wordText(paragraph, i);
            if (word != nullptr) {
                text += *word;
            }
        }
    }
    return QString::fromStdString(text);
}

std::unique_ptr<TextParagraphService> TextParagraphTextService::readParagraph(const Position& at)
{
    QMutexLocker lock(m_readerLock); // no lock when null
    // Element 0 is asked for whatever the caller's index, so the paragraph is picked by block and
    // paragraph alone and decoded whole.
    return readService->buildTextParagraphService(Position(at.getBlockIndex(), at.getParagraphIndex(), 0));
}

int32_t TextParagraphTextService::paragraphCount(int32_t block)
{
    QMutexLocker lock(m_readerLock); // no lock when null
    ParseFinishData* results = readService->getParseFinishData();
    // A count of 0 makes forward steps leave the block and backward steps skip it.
    return results != nullptr ? results->getParagraphCount(block) : 0;
}
