#include "engine/qt/QTLogProducter.h"

AppLogger* QTLogProducter::getLogInstance()
{
    return &m_log;
}

QTLog* QTLogProducter::install()
{
    // Made once and never destroyed: engine objects keep the logger pointer for the life of the process.
    static QTLogProducter* const producer = [] {
        auto* created = new QTLogProducter();
        static_cast<void>(LogInstanceProducer::setInstance(created)); // false only when another was first
        return created;
    }();
    return &producer->m_log;
}
