/*
 * Answers the base page lookup for a position number from the parse results, leaving a null target
 * untouched and writing an empty address while no parse results exist.
 */
#include "qtreader/src/service/text/AbstractReadService.h"

#include "engine/formats/client/ParseFinishData.h"

AbstractReadService::AbstractReadService(QObject* parent)
    : QObject(parent)
{ }

AbstractReadService::~AbstractReadService() = default;

void AbstractReadService::getPageAddressOfNumber(int64_t number, PageAddress* page)
{
    if (page == nullptr) {
        return;
    }
    ParseFinishData* results = getParseFinishData();
    if (results == nullptr) {
        *page = PageAddress();
        return;
    }
    results->getPageAddressByNumber(number, page);
}
