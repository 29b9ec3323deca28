/*
 * Tests CategoryService's request builders and its wrappers around the local Category table. Each
 * request case calls one method with a recording listener and waits for that listener to be
 * deleted. It then checks the server's last request on that path: the token header, a sign header
 * computed from the body with the test salt, the param object and the terminal in commonData. The
 * second test drives save, update, delete and load through the service and checks the rows.
 */
#include "VidivuVO/service/CategoryService.h"

#include <functional>

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "tests/VidivuVO/service/SyncTestHome.h"
#include "tests/qtreader/common/http/LoopbackServer.h"

namespace {

class CategoryServiceTest : public SyncTestHome
{
};

TEST_F(CategoryServiceTest, EveryRequestArrivesSignedWithItsTokenAndParameters)
{
    Category category;
    category.userToken = QStringLiteral("category-token");
    category.categoryId = 12;
    category.parentId = 3;
    // Quotes and non-ASCII characters check that the name arrives unchanged through JSON encoding.
    category.categoryName = QStringLiteral("Poems \"and\" 诗");
    using Call = std::function<void(CategoryService&, BusinessResultListener*)>;
    const QString token = m_token;
    // The category calls take their token from the category itself, while syncCategories takes it
    // as an argument; ids and numbers arrive as strings in param.
    const struct
    {
        Call call;
        std::string path;
        std::string token;
        QJsonObject param;
    } cases[] = {
        {[&](auto& s, auto* l) { s.addCategory(&category, l); },
         "/api/category/v1/add",
         "category-token",
         {{"categoryName", category.categoryName}, {"parentId", "3"}}},
        {[&](auto& s, auto* l) { s.editCategory(&category, l); },
         "/api/category/v1/edit",
         "category-token",
         {{"categoryId", "12"}, {"categoryName", category.categoryName}}},
        {[&](auto& s, auto* l) { s.deleteCategory(&category, l); },
         "/api/category/v1/del",
         "category-token",
         {{"data", "12"}}},
        {[&](auto& s, auto* l) { s.syncCategories(token, 1712345678901LL, 2, l); },
         "/api/category/v1/sync",
         token.toStdString(),
         {{"lastSyncDate", "1712345678901"}, {"syncType", "2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto log = std::make_shared<ListenerLog>();
        CategoryService service;
        // The listener goes in by raw pointer; its deletion, seen through the shared log, marks
        // the request as finished.
        c.call(service, new RecordingListener(log));
        ASSERT_TRUE(waitUntilDeleted(*log));
        const RecordedRequest request = m_host.server().lastRequest(c.path);
        EXPECT_EQ(request.headers.find("token")->second, c.token);
        // The signature is recomputed from the exact body bytes the server received.
        EXPECT_EQ(request.headers.find("sign")->second,
                  LumivelServer::signatureOf(kCloudTestSalt, QByteArray::fromStdString(request.body)));
        const QJsonObject envelope = QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
        EXPECT_EQ(envelope.value("param").toObject(), c.param);
        EXPECT_EQ(envelope.value("commonData").toObject().value("terminal").toString(), "UnKnow");
    }
}

TEST_F(CategoryServiceTest, TheTableWrappersWriteAndLoadTheUsersRows)
{
    CategoryService service;
    Category first;
    first.userId = QString::fromLatin1(kUserId);
    first.categoryId = 2;
    first.parentId = -1;
    first.categoryName = QStringLiteral("Novels");
    // copyOf gives a new object owned here, with first's user and parent.
    const std::unique_ptr<Category> second(CategoryService::copyOf(first));
    second->categoryId = 3;
    second->categoryName = QStringLiteral("Poems");
    service.saveLocalCategory(&first);
    QList<Category*> list {second.get()};
    service.saveLocalCategoryList(&list);
    second->parentId = 2;
    second->categoryName = QStringLiteral("Verse");
    // The update stores the listed category's new parent and name.
    service.updateLocalCategoryList(&list);
    EXPECT_EQ(categoryRows(), QStringList({"Novels/-1", "Verse/2"}));
    service.deleteLocalCategory(&first);
    QList<Category*> loaded;
    service.loadLocalCategories(QString::fromLatin1(kUserId), &loaded);
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded.front()->categoryName, "Verse");
    EXPECT_EQ(loaded.front()->parentId, 2);
    qDeleteAll(loaded);
    // Removing the second row empties the table, since first was deleted earlier.
    service.deleteLocalCategoryList(&list);
    EXPECT_TRUE(categoryRows().isEmpty());
}

} // namespace
