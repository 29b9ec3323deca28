#include "qtreader/src/page/service/TextToSpeechContinuationService.h"

#include "engine/foundation/text/Position.h"
#include "qtreader/src/service/text/TextPagePair.h"

TextToSpeechContinuationService::~TextToSpeechContinuationService() = default;

bool TextToSpeechContinuationService::isPositionInRange(Position* position, TextPagePair* spread, int pageMode)
{
    if (position == nullptr || spread == nullptr) {
        return false;
    }
    return *position >= spread->leftPage.startPosition && *position <= shownEnd(*spread, pageMode);
}

bool TextToSpeechContinuationService::reachesPageEnd(TextPagePair* spread, int pageMode)
{
    Position* end = getPlayEndPosition();
    if (end == nullptr || spread == nullptr) {
        return false;
    }
    return *end >= shownEnd(*spread, pageMode);
}

const Position& TextToSpeechContinuationService::shownEnd(const TextPagePair& spread, int pageMode)
{
    // The last spread of a book in two-page mode may show only its left page: its right page is then empty.
    if (pageMode == 1 || spread.rightPage.startPosition.isInvalid()) {
        return spread.leftPage.endPosition;
    }
    return spread.rightPage.endPosition;
}
