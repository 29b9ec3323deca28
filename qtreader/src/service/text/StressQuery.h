#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_STRESSQUERY_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_STRESSQUERY_H

#include <QString>

// Which highlights the highlight store loads from its table: those of one user in one book. A plain value.
struct StressQuery
{
    StressQuery(const QString& user, const QString& book)
        : userId(user)
        , bookId(book)
    { }

    QString userId;
    QString bookId;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_STRESSQUERY_H
