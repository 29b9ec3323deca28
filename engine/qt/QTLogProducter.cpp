#include "engine/qt/QTLogProducter.h"

AppLogger* QTLogProducter::getLogInstance()
{
    return &m_log;
}

QTLog* QTLogProducter::install()
{
    // Made once and never destroyed: engine objects keep the logger pointer for the life of the process.
    static QTLogProducter* const producer = new QTLogProducter();
    // Installed whenever no producer is (a test may have taken its own out again); false when one is.
    static_cast<void>(LogInstanceProducer::setInstance(producer));
    return &producer->m_log;
}
