#ifndef READCORE_ENGINE_QT_TEXTHYPERLINK_H
#define READCORE_ENGINE_QT_TEXTHYPERLINK_H

#include <cstdint>

#include <QObject>

// One link of a decoded paragraph: the three attributes a link's begin record carries in the text model
// (1 the block the link stands in, 2 its number in that block's link table, 3 its type: 37 for an address with
// a web, file-transfer or mail scheme, 15 otherwise). The paragraph decoder creates one per link region without
// a parent; the word and image elements of the region share it, and the first of them to be destroyed deletes it.
// Thread-safety: a plain record; used under the lock of whoever holds the paragraph.
class TextHyperlink : public QObject
{
    Q_OBJECT
public:
    TextHyperlink(int32_t linkType, int32_t blockIndex, int32_t linkNumber);

    int32_t blockIndex;
    int32_t linkNumber;
    int32_t linkType;
};

#endif // READCORE_ENGINE_QT_TEXTHYPERLINK_H
