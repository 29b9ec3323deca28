/*
 * Constructs and destroys a parentable QObject that holds no state.
 */
#include "engine/qt/QTLogService.h"

QTLogService::QTLogService(QObject* parent)
    : QObject(parent)
{ }

QTLogService::~QTLogService() = default;
