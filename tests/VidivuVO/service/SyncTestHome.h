#ifndef READCORE_TESTS_VIDIVUVO_SERVICE_SYNCTESTHOME_H
#define READCORE_TESTS_VIDIVUVO_SERVICE_SYNCTESTHOME_H

#include <atomic>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QMutexLocker>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

#include "VidivuVO/service/CategoryDatabase.h"
#include "VidivuVO/service/CoverDownLoadQueue.h"
#include "VidivuVO/service/Library.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/Category.h"
#include "qtreader/common/src/service/UserConfigService.h"
#include "tests/VidivuVO/service/CloudServiceTestHome.h"

// The home of the category and synchronisation tests: the cloud home (stand-in server, logged-in user "7" with
// a token, the book table) plus the category table, the user's settings group, and helpers that seed the
// server's and the library's categories and run a task until the request has deleted it.
class SyncTestHome : public CloudServiceTestHome
{
protected:
    void SetUp() override
    {
        CloudServiceTestHome::SetUp();
        // The category and synchronisation tests seed the server's categories themselves.
        ASSERT_TRUE(m_host.server().database().run("DELETE FROM category WHERE userId = ?", {std::string(kUserId)}));
        CategoryDatabase().createTable();
        m_userConfig = std::make_unique<UserConfigService>(AppConfigService::userConfigFilePath());
        m_userConfig->load(QString::fromLatin1(kUserId));
    }

    void TearDown() override
    {
        // Cover downloads that a sync started end before the library goes.
        EXPECT_TRUE(coverDownloadsEnded());
        m_pool.waitForDone();
        QThreadPool::globalInstance()->waitForDone();
        // Books that a task released are deleted by a queued call on this thread.
        QCoreApplication::sendPostedEvents();
        clearUserCategories();
        m_userConfig.reset();
        CloudServiceTestHome::TearDown();
    }

    // Starts the task as its starters do and waits until its request has deleted it; then the signals it emitted
    // (queued to m_receiver) are delivered.
    void runTask(QObject* object, QRunnable* task)
    {
        std::atomic<int> deletions {0};
        start(object, task, &deletions);
        EXPECT_TRUE(QTest::qWaitFor([&deletions] { return deletions == 1; }, 30000));
        m_pool.waitForDone();
        QCoreApplication::sendPostedEvents();
    }

    // A server row of the category table for the user.
    void serverCategory(int id, int parentId, const std::string& name, qint64 updated, bool deleted = false)
    {
        ASSERT_TRUE(m_host.server().database().run(
            "INSERT INTO category (categoryId, userId, parentId, categoryName, createDate, isDel, updated) VALUES "
            "(?, ?, ?, ?, ?, ?, ?)",
            {static_cast<std::int64_t>(id), std::string(kUserId), static_cast<std::int64_t>(parentId), name,
             static_cast<std::int64_t>(updated), static_cast<std::int64_t>(deleted ? 1 : 0),
             static_cast<std::int64_t>(updated)}));
    }

    // A category of the library and the local table; the library owns it.
    Category* libraryCategory(int id, int parentId, const QString& name)
    {
        auto* category = new Category;
        category->userId = QString::fromLatin1(kUserId);
        category->categoryId = id;
        category->parentId = parentId;
        category->categoryName = name;
        category->times = 1;
        EXPECT_TRUE(CategoryDatabase().saveCategory(category));
        addCategoryToLibrary(category);
        return category;
    }

    // Answers `path` with exactly `body` (status 200, JSON).
    void replyWith(const std::string& path, const std::string& body)
    {
        m_host.server().setFault(path, ServerFault::raw("application/json", body));
    }

    // "name/parentId" of the rows of the local category table, in row order.
    static QStringList categoryRows()
    {
        return sql("SELECT categoryName || '/' || parentId FROM Category WHERE userId = '7' ORDER BY categoryId");
    }

    // The names of the library's children list of `parentId`, in list order; "<none>" without a list.
    static QStringList childNames(int parentId)
    {
        QMutexLocker lock(&libraryMutex);
        const QList<Category*>* list = categoryChildrenMap.value(parentId, nullptr);
        if (list == nullptr) {
            return {QStringLiteral("<none>")};
        }
        QStringList names;
        for (const Category* category : *list) {
            names << category->categoryName;
        }
        return names;
    }

    // A book of the library and the local table; the library owns it.
    FileEntity* libraryBook(qint64 bookId, int categoryId, const QString& name, const QString& md5,
                            const QString& bookPath)
    {
        auto* book = new FileEntity;
        book->userId = QString::fromLatin1(kUserId);
        book->bookId = bookId;
        book->categoryId = categoryId;
        book->bookName = name;
        book->md5FileName = md5;
        book->bookPath = bookPath;
        book->fileType = getFileType(bookPath);
        book->times = 1;
        EXPECT_TRUE(BookDatabase().saveBookByUserId(book, book->userId));
        QMutexLocker lock(&libraryMutex);
        userBookList.append(book);
        userBookIdMap.insert(bookId, book);
        if (!md5.isEmpty()) {
            userBookMd5Map.insert(md5, book);
        }
        QList<FileEntity*>*& list = FileEBookCategoryGroupMap[categoryId];
        if (list == nullptr) {
            list = new QList<FileEntity*>;
        }
        list->append(book);
        return book;
    }

    // The ids of the books in the category's list, in list order.
    static QList<qint64> categoryBookIds(int categoryId)
    {
        QMutexLocker lock(&libraryMutex);
        QList<qint64> ids;
        if (const QList<FileEntity*>* list = FileEBookCategoryGroupMap.value(categoryId, nullptr)) {
            for (const FileEntity* book : *list) {
                ids << book->bookId;
            }
        }
        return ids;
    }

    // Waits until no cover download runs or waits.
    static bool coverDownloadsEnded()
    {
        return QTest::qWaitFor(
            [] {
                return CoverDownLoadQueue::instance().running() == 0 && CoverDownLoadQueue::instance().waiting() == 0;
            },
            30000);
    }

    std::unique_ptr<UserConfigService> m_userConfig;
};

#endif // READCORE_TESTS_VIDIVUVO_SERVICE_SYNCTESTHOME_H
