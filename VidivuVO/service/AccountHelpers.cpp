/*
 * Two small helpers: one moves a change onto the application object's thread, the other reads a
 * whole number out of a reply's JSON value.
 */
#include "VidivuVO/service/AccountHelpers.h"

#include <cmath>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

void applyOnInterfaceThread(std::function<void()> change)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (QThread::currentThread() == application->thread()) {
        change();
        return;
    }
    QMetaObject::invokeMethod(application, std::move(change), Qt::QueuedConnection);
}

qint64 jsonInt64(const QJsonValue& value)
{
    if (value.isDouble()) {
        // Out of range (or not finite) would make the conversion undefined.
        const double number = value.toDouble();
        // The bound keeps the cast inside qint64, and the cast drops the fraction toward zero: 3.7
        // gives 3, -2.5 gives -2 and 1e19 gives 0.
        return std::isfinite(number) && std::fabs(number) < 9.0e18 ? static_cast<qint64>(number) : 0;
    }
    if (value.isString()) {
        bool ok = false;
        // Only whole decimal text parses: "42" gives 42, while "4.2" fails and gives 0.
        const qint64 number = value.toString().toLongLong(&ok);
        return ok ? number : 0;
    }
    return 0;
}
