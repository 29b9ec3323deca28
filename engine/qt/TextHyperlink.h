#ifndef READCORE_ENGINE_QT_TEXTHYPERLINK_H
#define READCORE_ENGINE_QT_TEXTHYPERLINK_H

#include <cstdint>

#include <QObject>

// One link of a laid-out page: the three attributes a hyperlink run carries in a block's text records (1 the
// block index, 2 the link's number in the block, 3 the link type: 37 for a reference outside the book, 15 for
// one inside it). The page layout makes one for every hyperlink run it decodes, without a parent, and owns it;
// the block and number find the link's target through the parse results. No signals or slots of its own.
// Thread-safety: a plain value holder; it belongs to the thread that made it.
class TextHyperlink : public QObject
{
    Q_OBJECT

public:
    TextHyperlink(int32_t linkType, int32_t blockIndex, int32_t linkNumber);
    ~TextHyperlink() override;

    int32_t blockIndex = 0;
    int32_t linkNumber = 0;
    int32_t linkType = 0;

private:
    Q_DISABLE_COPY(TextHyperlink)
};

#endif // READCORE_ENGINE_QT_TEXTHYPERLINK_H
