#ifndef READCORE_QTREADER_COMMON_SRC_SERVICE_CATEGORY_H
#define READCORE_QTREADER_COMMON_SRC_SERVICE_CATEGORY_H

#include <QObject>
#include <QString>

// A shelf category of a user. A plain holder of values; its fields are read and written directly.
// Thread-safety: none of its own; the in-memory library's lock guards the categories it holds.
class Category : public QObject
{
    Q_OBJECT
public:
    Category() = default;

    // The token of the user on whose behalf a category request is made.
    QString userToken;
    QString userId;
    // The parent category's id; -1 for a top-level category.
    int parentId = 0;
    // -2: no category, or one not yet created on the server.
    int categoryId = -2;
    // "defaultCategory" is the user's default category.
    QString categoryName;
    // Creation time in milliseconds since the epoch.
    qint64 times = 0;
    // 1 when the server reports the category deleted.
    int isDel = 0;
};

#endif // READCORE_QTREADER_COMMON_SRC_SERVICE_CATEGORY_H
