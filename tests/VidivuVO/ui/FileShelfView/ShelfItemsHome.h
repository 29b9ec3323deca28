#ifndef READCORE_TESTS_VIDIVUVO_UI_FILESHELFVIEW_SHELFITEMSHOME_H
#define READCORE_TESTS_VIDIVUVO_UI_FILESHELFVIEW_SHELFITEMSHOME_H

#include <memory>
#include <vector>

#include <QList>
#include <QString>
#include <gtest/gtest.h>

#include "VidivuVO/resources/AppResourceService.h"
#include "VidivuVO/ui/FileShelfView/FileShelfItemMap.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "tests/VidivuVO/AppTestHome.h"

// A fresh home with loaded settings (so the storage folder exists) and shelf items that the test owns and that
// the shelf item map shows.
class ShelfItemsHome : public AppTestHome
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(AppResourceService::initResources());
        // Signals that carry items are recorded by signal spies.
        qRegisterMetaType<FileEntity*>();
    }

    void SetUp() override
    {
        AppTestHome::SetUp();
        m_config = std::make_unique<AppConfigService>();
        m_config->loadSettings(74);
    }

    void TearDown() override
    {
        FileShelfItemMap.clear();
        m_items.clear();
        m_config.reset();
        AppTestHome::TearDown();
    }

    // A shown item: `isDownLoad` and `isUpLoad` say where its copies are.
    FileEntity* addItem(qint64 bookId, int fileType = 5, int isDownLoad = 1, int isUpLoad = 0,
                        const QString& name = QString())
    {
        auto item = std::make_unique<FileEntity>();
        item->bookId = bookId;
        item->fileType = fileType;
        item->isDownLoad = isDownLoad;
        item->isUpLoad = isUpLoad;
        item->bookName = name.isEmpty() ? QStringLiteral("Book %1").arg(bookId) : name;
        FileShelfItemMap.insert(bookId, item.get());
        m_items.push_back(std::move(item));
        return m_items.back().get();
    }

    QList<long long> shownIds() const
    {
        QList<long long> ids;
        for (const auto& item : m_items) {
            ids << item->bookId;
        }
        return ids;
    }

    std::unique_ptr<AppConfigService> m_config;
    std::vector<std::unique_ptr<FileEntity>> m_items;
};

#endif // READCORE_TESTS_VIDIVUVO_UI_FILESHELFVIEW_SHELFITEMSHOME_H
