// Saves marks into the highlight table until it is killed, and writes each mark's start number to standard output
// once the save that wrote it has returned true:
//
//   StressSaveChild DATABASE BASE
//
// Marks are written one at a time and in lists of three (one transaction each), with start numbers from BASE on.
#include <cstdio>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QList>
#include <QLoggingCategory>
#include <QPointer>

#include "qtreader/common/src/service/DataBase.h"
#include "qtreader/src/service/bookservice/StressDBService.h"
#include "qtreader/src/service/text/Stress.h"

namespace {

std::unique_ptr<Stress> mark(int64_t start)
{
    auto stress = std::make_unique<Stress>();
    stress->userId = "7";
    stress->bookId = "42";
    stress->setStartNumber(start);
    stress->setEndNumber(start + 3);
    stress->stressType = 3;
    stress->content = "a mark long enough to spread the rows over more than one page of the database file";
    stress->times = start;
    return stress;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The table logs every row it writes; only the reported numbers matter here.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    if (argc != 3) {
        std::fprintf(stderr, "usage: StressSaveChild DATABASE BASE\n");
        return 2;
    }
    DataBase::setReaderDataBasePath(QString::fromLocal8Bit(argv[1]));
    const int64_t base = QByteArray(argv[2]).toLongLong();
    StressDBService table;
    table.createTable();
    for (int64_t next = base; next < base + 900000;) {
        std::vector<std::unique_ptr<Stress>> marks;
        const int count = (next % 2 == 0) ? 1 : 3;
        QList<QPointer<Stress>> list;
        for (int i = 0; i < count; ++i) {
            marks.push_back(mark(next++));
            list.append(marks.back().get());
        }
        if (!table.saveStress(list)) {
            continue;
        }
        for (const auto& saved : marks) {
            std::printf("%lld\n", static_cast<long long>(saved->getStartNumber()));
        }
        std::fflush(stdout);
    }
    return 0;
}
