/*
 * Gives the abstract highlight store its QObject base; nothing else is made or freed here.
 */
#include "qtreader/src/service/bookservice/StressService.h"

StressService::StressService(QObject* parent)
    : QObject(parent)
{ }

StressService::~StressService() = default;
