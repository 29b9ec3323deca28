#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTSEARCHRESULTSTRESS_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTSEARCHRESULTSTRESS_H

#include <cstdint>

#include <QPointer>

#include "qtreader/src/service/text/AbstractTextStressBase.h"
#include "qtreader/src/service/text/Stress.h"

// The overlay of one in-book search hit.
// Ownership: the record belongs to the highlight store's list of search hits, never to the overlay.
// Thread-safety: none; used under the reading core's lock.
class TextSearchResultStress : public AbstractTextStressBase
{
    Q_OBJECT
public:
    explicit TextSearchResultStress(QObject* parent = nullptr);
    ~TextSearchResultStress() override;

    // `stress` is borrowed (may be null).
    void setStress(Stress* record) { stress = record; }

    QPointer<Stress> getStress() const override { return stress; }
    // True when the record is missing or gone.
    bool isEmpty() const override { return stress.isNull(); }
    const Position* getStartPosition() const override;
    const Position* getEndPosition() const override;
    // The record's start number; 0 when it is gone.
    virtual int64_t getStartNumber() const;

    QPointer<Stress> stress;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTSEARCHRESULTSTRESS_H
