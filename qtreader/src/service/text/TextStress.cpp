/*
 * Presents an owned stored record as an overlay, giving null positions or a start number of 0 once
 * the record is gone.
 */
#include "qtreader/src/service/text/TextStress.h"

TextStress::TextStress(Stress* record, QObject* parent)
    : AbstractTextStressBase(parent)
    , stress(record)
{ }

TextStress::~TextStress()
{
    // The record is deleted only if it is still alive.
    delete stress.data();
}

const Position* TextStress::getStartPosition() const
{
    return stress.isNull() ? nullptr : &stress->startPosition;
}

const Position* TextStress::getEndPosition() const
{
    return stress.isNull() ? nullptr : &stress->endPosition;
}

int64_t TextStress::getStartNumber() const
{
    return stress.isNull() ? 0 : stress->getStartNumber();
}
