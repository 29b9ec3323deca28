/*
 * Builds a line style with its defaults; a given parent owns it.
 */
#include "mind/src/service/LineStyle.h"

LineStyle::LineStyle(QObject* parent)
    : QObject(parent)
{ }
