#ifndef READCORE_QTREADER_SRC_PAGE_READPOSITIONCHOOSER_H
#define READCORE_QTREADER_SRC_PAGE_READPOSITIONCHOOSER_H

#include <functional>
#include <optional>

#include <QString>
#include <QtGlobal>

struct PageStyle;

// Asks the user which of two different reading positions of a book to start from: the one kept with the user's
// synchronised data (`cloud`) or the one kept on this computer (`local`). Gets the interface font family and the
// theme to draw the question with. Returns the chosen position, or none when the question was closed without an
// answer. Runs modally on the interface thread.
using ReadPositionChooser
    = std::function<std::optional<qint64>(qint64 cloud, qint64 local, const QString& fontFamily, PageStyle* style)>;

// The position a book starts from: `local` when `cloud` is 0 or equals `local` (nobody is asked); otherwise the
// chooser's answer, and `local` when it gives none or there is no chooser.
qint64 chooseReadPosition(qint64 cloud, qint64 local, const ReadPositionChooser& chooser, const QString& fontFamily,
                          PageStyle* style);

#endif // READCORE_QTREADER_SRC_PAGE_READPOSITIONCHOOSER_H
