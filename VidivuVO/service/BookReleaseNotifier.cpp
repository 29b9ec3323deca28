#include "VidivuVO/service/BookReleaseNotifier.h"

#include <QCoreApplication>
#include <QThread>

BookReleaseNotifier* BookReleaseNotifier::instance()
{
    // Never destroyed: a task may release books while the program ends.
    static BookReleaseNotifier* const notifier = [] {
        auto* made = new BookReleaseNotifier;
        if (QCoreApplication::instance() != nullptr) {
            made->moveToThread(QCoreApplication::instance()->thread());
        }
        return made;
    }();
    return notifier;
}
