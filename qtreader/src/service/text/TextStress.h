#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTSTRESS_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTSTRESS_H

#include <cstdint>

#include <QPointer>

#include "qtreader/src/service/text/AbstractTextStressBase.h"
#include "qtreader/src/service/text/Stress.h"

// The overlay of a stored highlight, note, bookmark or translation mark on the pages.
// Ownership: owns its record and deletes it with itself when it still exists; the highlight store owns the
// overlay. Thread-safety: none; used under the reading core's lock.
class TextStress : public AbstractTextStressBase
{
    Q_OBJECT
public:
    // Takes ownership of `stress` (may be null).
    explicit TextStress(Stress* stress, QObject* parent = nullptr);
    ~TextStress() override;

    QPointer<Stress> getStress() const override { return stress; }
    // True when the record is missing or gone.
    bool isEmpty() const override { return stress.isNull(); }
    const Position* getStartPosition() const override;
    const Position* getEndPosition() const override;
    // The record's start number; 0 when it is gone.
    virtual int64_t getStartNumber() const;

    QPointer<Stress> stress;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTSTRESS_H
