#include "engine/qt/TextHyperlink.h"

TextHyperlink::TextHyperlink(int32_t linkType, int32_t blockIndex, int32_t linkNumber)
    : QObject(nullptr)
    , blockIndex(blockIndex)
    , linkNumber(linkNumber)
    , linkType(linkType)
{ }
