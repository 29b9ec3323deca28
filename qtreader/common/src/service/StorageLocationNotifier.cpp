#include "qtreader/common/src/service/StorageLocationNotifier.h"

#include <QCoreApplication>
#include <QThread>

StorageLocationNotifier* StorageLocationNotifier::instance()
{
    // Never destroyed: a receiver may still disconnect while the program ends.
    static StorageLocationNotifier* const notifier = [] {
        auto* made = new StorageLocationNotifier;
        if (QCoreApplication::instance() != nullptr) {
            made->moveToThread(QCoreApplication::instance()->thread());
        }
        return made;
    }();
    return notifier;
}
