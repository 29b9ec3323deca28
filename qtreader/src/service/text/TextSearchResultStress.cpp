/*
 * Presents a borrowed search-hit record as an overlay; the position and number getters read from
 * the record and give null or 0 once it is gone.
 */
#include "qtreader/src/service/text/TextSearchResultStress.h"

TextSearchResultStress::TextSearchResultStress(QObject* parent)
    : AbstractTextStressBase(parent)
{ }

TextSearchResultStress::~TextSearchResultStress() = default;

const Position* TextSearchResultStress::getStartPosition() const
{
    return stress.isNull() ? nullptr : &stress->startPosition;
}

const Position* TextSearchResultStress::getEndPosition() const
{
    return stress.isNull() ? nullptr : &stress->endPosition;
}

int64_t TextSearchResultStress::getStartNumber() const
{
    return stress.isNull() ? 0 : stress->getStartNumber();
}
