#ifndef READCORE_ENGINE_QT_QTLOGPRODUCTER_H
#define READCORE_ENGINE_QT_QTLOGPRODUCTER_H

#include "engine/foundation/base/LogInstanceProducer.h"
#include "engine/qt/QTLog.h"

// The log producer of the Qt side: owns one QTLog and hands it out.
// Thread-safety: getLogInstance() may be called from any thread.
class QTLogProducter : public LogInstanceProducer
{
public:
    QTLogProducter() = default;

    // The producer's QTLog; owned by the producer.
    AppLogger* getLogInstance() override;

    // Creates a QTLogProducter (with its QTLog) once, installs it as the process-wide producer when none is
    // installed and returns its QTLog; a call while another producer is installed changes nothing. Never
    // destroyed.
    static QTLog* install();

private:
    QTLog m_log;
};

#endif // READCORE_ENGINE_QT_QTLOGPRODUCTER_H
