#ifndef READCORE_VIDIVUVO_SERVICE_ACCOUNTHELPERS_H
#define READCORE_VIDIVUVO_SERVICE_ACCOUNTHELPERS_H

#include <functional>

#include <QJsonValue>
#include <QtGlobal>

// Helpers shared by the account services and their reply listeners.

// Runs `change` on the interface thread (the application object's thread): at once when called there, else
// through a queued call. The process-wide current user is written only this way: reply listeners parse on the
// request's pool thread and hand the change over here before they emit their signal, so the change always runs
// before any queued slot of that signal on the interface thread (queued calls to one thread run in order).
// REQUIRES: a QCoreApplication exists.
void applyOnInterfaceThread(std::function<void()> change);

// A size or count of a reply: a JSON number (whole part) or a text of decimal digits; 0 for anything else.
qint64 jsonInt64(const QJsonValue& value);

#endif // READCORE_VIDIVUVO_SERVICE_ACCOUNTHELPERS_H
