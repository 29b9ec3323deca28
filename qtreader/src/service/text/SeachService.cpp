#include "qtreader/src/service/text/SeachService.h"

#include <utility>

#include <QMutexLocker>

#include "engine/formats/client/ParseFinishData.h"
#include "qtreader/src/service/text/AbstractReadPaintService.h"
#include "qtreader/src/service/text/SeachHandler.h"
#include "qtreader/src/service/text/SearchHitQueue.h"
#include "qtreader/src/service/text/Stress.h"
#include "qtreader/src/service/text/TextElement.h"
#include "qtreader/src/service/text/TextParagraphService.h"
#include "qtreader/src/service/text/TextWordElement.h"

namespace {

constexpr int32_t kSearchHit = 12;

const TextWordElement* wordAt(const TextParagraphService& paragraph, int32_t i)
{
    const QPointer<TextElement> element = paragraph.getParagraphElement(i);
    if (element.isNull() || element->getKind() != TextElement::kWord) {
        return nullptr;
    }
    return static_cast<const TextWordElement*>(element.data());
}

QString escaped(const std::string& text)
{
    return QString::fromStdString(text).toHtmlEscaped();
}

} // namespace

SeachService::SeachService(const QString& open, const QString& close, AbstractReadPaintService* service,
                           SeachHandler* relay, std::shared_ptr<SearchHitQueue> queue, QObject* parent)
    : QObject(parent)
    , handler(relay)
    , hitQueue(std::move(queue))
    , readService(service)
    , openMarker(open)
    , closeMarker(close)
{
    // The search panel owns the walk; a pool must never delete it.
    setAutoDelete(false);
}

SeachService::~SeachService() = default;

void SeachService::setKeyword(const QString& text)
{
    keyword = text.toStdString();
}

void SeachService::stop()
{
    stopRequested = true;
}

void SeachService::run()
{
    AbstractReadPaintService* service = readService.data();
    ParseFinishData* results = service != nullptr ? service->getParseFinishData() : nullptr;
    if (results != nullptr && !keyword.empty() && hitQueue != nullptr) {
        walk(results);
    }
    if (handler != nullptr) {
        handler->setSearchFinished();
    }
}

void SeachService::walk(ParseFinishData* results)
{
    const int32_t blocks = results->getHtmlFileCount();
    for (int32_t block = 0; block < blocks; ++block) {
        const int32_t paragraphs = results->getParagraphCount(block);
        for (int32_t index = 0; index < paragraphs; ++index) {
            if (stopRequested.load() || readService.isNull()) {
                return;
            }
            position = Position(block, index, 0);
            std::unique_ptr<TextParagraphService> paragraph;
            {
                // Decoding reads the engine's block store and the shared control elements, which page preparation
                // uses under this lock; the search itself works on the search's own copy, unlocked.
                QMutexLocker lock(readService->getPageMutex());
                paragraph = readService->buildTextParagraphService(position);
            }
            if (stopRequested.load()) {
                return;
            }
            if (paragraph != nullptr) {
                searchParagraph(*paragraph);
            }
        }
        if (stopRequested.load()) {
            return;
        }
    }
}

void SeachService::searchParagraph(const TextParagraphService& paragraph)
{
    const std::size_t length = keyword.size();
    if (length == 0 || hitQueue == nullptr) {
        return;
    }
    const int32_t count = paragraph.getParagraphElementCount();
    // Every word is tried as the start: an occurrence that overlaps a failed or a found one ("ab" in "aab", "aa"
    // twice in "aaa") is found too.
    for (int32_t first = 0; first < count; ++first) {
        if (wordAt(paragraph, first) == nullptr) {
            continue;
        }
        std::size_t matched = 0;
        for (int32_t i = first; i < count; ++i) {
            const TextWordElement* word = wordAt(paragraph, i);
            if (word == nullptr) {
                // Styles and pictures inside an occurrence do not break it.
                continue;
            }
            const std::string& text = word->text;
            if (text.empty() || text.size() > length - matched || keyword.compare(matched, text.size(), text) != 0) {
                break;
            }
            matched += text.size();
            if (matched == length) {
                auto hit = std::make_unique<Stress>();
                hit->stressType = kSearchHit;
                hit->content = keyword;
                hit->startPosition = Position(paragraph.blockIndex, paragraph.paragraphIndex, first);
                hit->endPosition = Position(paragraph.blockIndex, paragraph.paragraphIndex, i);
                hit->commentcontent = contextOf(paragraph, first, i);
                // The walk's thread ends with the walk: the record belongs to no thread until the search panel
                // takes it into its own.
                hit->moveToThread(nullptr);
                hitQueue->append(std::move(hit));
                break;
            }
        }
    }
}

std::string SeachService::contextOf(const TextParagraphService& paragraph, int32_t first, int32_t last) const
{
    const int32_t count = paragraph.getParagraphElementCount();
    const bool lead = first - kContextElements >= 0;
    const int32_t from = lead ? first - kContextElements : 0;
    std::string before;
    for (int32_t i = from; i < first; ++i) {
        if (const TextWordElement* word = wordAt(paragraph, i); word != nullptr) {
            before += word->text;
        }
    }
    int32_t end = last + kContextElements + 1;
    bool tail = true;
    if (end > count) {
        end = count;
        tail = false;
    }
    std::string after;
    for (int32_t i = last + 1; i < end; ++i) {
        if (const TextWordElement* word = wordAt(paragraph, i); word != nullptr) {
            after += word->text;
        }
    }
    // The panel shows the context as rich text: what comes from the book must stay text.
    const QString context = (lead ? QStringLiteral("...") : QString()) + escaped(before) + openMarker + escaped(keyword)
        + closeMarker + escaped(after) + (tail ? QStringLiteral("...") : QString());
    return context.toStdString();
}
