#ifndef READCORE_TESTS_QTREADER_SERVICE_BOOKSERVICE_HIGHLIGHTTABLE_H
#define READCORE_TESTS_QTREADER_SERVICE_BOOKSERVICE_HIGHLIGHTTABLE_H

#include <cstdint>
#include <memory>
#include <string>

#include <QString>
#include <QStringList>
#include <QVariantList>

#include "qtreader/src/service/text/Stress.h"
#include "tests/support/TestFiles.h"

// The highlight table's database file in a temporary folder for the tests of the highlight table, the store and
// the note service: it becomes the reader database path while the object lives (and the path is emptied again
// afterwards). Raw SQL goes to the file through a connection of its own, to see what the classes wrote.
class HighlightTable
{
public:
    HighlightTable();
    ~HighlightTable();
    HighlightTable(const HighlightTable&) = delete;
    HighlightTable& operator=(const HighlightTable&) = delete;

    const QString& path() const { return m_path; }
    const TempFolder& folder() const { return m_folder; }

    // Runs `statement` with `values` bound in order; each row as its column values joined with "|". A failed
    // statement fails the current test and gives {"error: <text>"}.
    QStringList sql(const QString& statement, const QVariantList& values = {}) const;
    // The number of rows of the highlight table.
    int rowCount() const;
    // Makes every write of a row whose content is `content` fail (a trigger raising an error).
    void refuseContent(const std::string& content) const;

private:
    TempFolder m_folder;
    QString m_path;
};

// A mark of user `userId` in book `bookId` from `start` to `end` (position numbers), with `content`.
std::unique_ptr<Stress> makeStress(const std::string& userId, const std::string& bookId, int64_t start, int64_t end,
                                   int32_t type = 2, const std::string& content = "x");

// The position number of block 3, paragraph `paragraph`, element `element`.
int64_t numberAt(int32_t paragraph, int32_t element);

#endif // READCORE_TESTS_QTREADER_SERVICE_BOOKSERVICE_HIGHLIGHTTABLE_H
