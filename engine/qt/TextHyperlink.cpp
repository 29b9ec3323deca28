/*
 * Stores the three link attributes given at construction, nothing else.
 */
#include "engine/qt/TextHyperlink.h"

TextHyperlink::TextHyperlink(int32_t type, int32_t block, int32_t number)
    : blockIndex(block)
    , linkNumber(number)
    , linkType(type)
{ }

TextHyperlink::~TextHyperlink() = default;
