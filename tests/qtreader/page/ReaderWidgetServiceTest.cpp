// The reading-area factory: which area reads which file type, and the container it builds the area in.
#include "qtreader/src/page/ReaderWidgetService.h"

#include <memory>
#include <typeinfo>

#include <QCoreApplication>
#include <QSettings>
#include <QWidget>
#include <gtest/gtest.h>

#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/ThemeService.h"
#include "qtreader/common/src/service/User.h"
#include "qtreader/src/page/PDFWidget.h"
#include "qtreader/src/page/ReaderArea.h"
#include "qtreader/src/page/ReaderWidget.h"
#include "qtreader/src/service/text/ConfigCoreService.h"
#include "tests/support/FakeReaderMainWindow.h"
#include "tests/support/TestFiles.h"

namespace {

// Builds reading tabs through ReaderWidgetService with a fake main window and a config backed by
// an INI file in a temporary folder. The fixture owns every file entity and tab it makes.
class ReaderWidgetServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ThemeService().initPageStyles();
        m_settings = std::make_unique<QSettings>(QString::fromStdString(m_folder.filePath("ReaderConfig.ini")),
                                                 QSettings::IniFormat);
        m_config = std::make_unique<ConfigCoreService>(QStringLiteral("-1"), m_settings.get());
        m_config->load();
        m_window = std::make_unique<FakeReaderMainWindow>(QString::fromStdString(m_folder.path()));
        m_window->config = m_config.get();
    }

    // TearDown runs before the members are destroyed. The tabs go first, then pending deleteLater
    // deletions are delivered, so those objects are freed within the test.
    void TearDown() override
    {
        m_tabs.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Deleting the container also deletes the area's widget, which is its descendant, before the
    // tab itself is freed.
    struct TabDeleter
    {
        void operator()(ReaderTab* tab) const
        {
            delete tab->container;
            delete tab;
        }
    };

    // bookId is 40 plus the type. The entity stays alive in m_files for the fixture's lifetime,
    // because the factory receives only a raw pointer to it.
    ReaderTab* create(int type, const std::string& book)
    {
        auto file = std::make_unique<FileEntity>();
        file->bookId = 40 + type;
        file->fileType = type;
        file->bookName = QStringLiteral("Book");
        // "epub/wasteland.epub" gives "wasteland.epub". With no '/', find returns npos and npos +
        // 1 wraps to 0, which keeps the whole string.
        const std::string name = book.substr(book.find('/') + 1);
        m_folder.copyTestBook(book, name);
        file->bookPath = QString::fromStdString(name);
        ReaderWidgetService factory;
        ReaderTab* tab = factory.createReaderArea(0, file.get(), &m_user, nullptr, m_window.get(), m_config.get(),
                                                  QSize(900, 640), nullptr, nullptr, nullptr, nullptr);
        m_files.push_back(std::move(file));
        m_tabs.emplace_back(tab);
        return tab;
    }

    TempFolder m_folder;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<ConfigCoreService> m_config;
    std::unique_ptr<FakeReaderMainWindow> m_window;
    User m_user;
    std::vector<std::unique_ptr<FileEntity>> m_files;
    std::vector<std::unique_ptr<ReaderTab, TabDeleter>> m_tabs;
};

// Types 5 and 6 both get a ReaderWidget and type 7 a PDFWidget. Type 3 gets no area but still a
// container sized 900 x 640.
TEST_F(ReaderWidgetServiceTest, EachFileTypeGetsItsArea)
{
    const struct
    {
        const char* name;
        int type;
        const char* book;
        const std::type_info* area;
    } kCases[] = {
        {"EPUB", 5, "epub/wasteland.epub", &typeid(ReaderWidget)},
        {"TXT: the same class as EPUB", 6, "txt/sanguo-utf8.txt", &typeid(ReaderWidget)},
        {"PDF", 7, "pdf/libtasn1.pdf", &typeid(PDFWidget)},
        {"a type without area", 3, "txt/sanguo-utf8.txt", nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ReaderTab* tab = create(c.type, c.book);
        ASSERT_NE(tab->container, nullptr);
        EXPECT_EQ(tab->container->size(), QSize(900, 640));
        EXPECT_EQ(tab->file->fileType, c.type);
        if (c.area == nullptr) {
            EXPECT_EQ(tab->area, nullptr);
            continue;
        }
        ASSERT_NE(tab->area, nullptr);
        // typeid applied to the dereferenced area yields its dynamic type, which tells a
        // ReaderWidget from a PDFWidget.
        EXPECT_EQ(typeid(*tab->area), *c.area);
        EXPECT_TRUE(tab->container->isAncestorOf(tab->area->widget()));
    }
}

TEST_F(ReaderWidgetServiceTest, TheContainerHasThePageSizeBeforeTheAreaIsMade)
{
    QSize seen;
    // The maker registered for type 4 records the container's size at the moment the area is
    // requested, then makes no area.
    ReaderWidgetService::setAreaMaker(4, [&seen](const ReaderWidgetService::Request& request) -> ReaderArea* {
        seen = request.container->size();
        return nullptr;
    });
    create(4, "txt/sanguo-utf8.txt");
    // The registration is static, so it is removed again to keep it out of later tests.
    ReaderWidgetService::setAreaMaker(4, nullptr);

    EXPECT_EQ(seen, QSize(900, 640));
}

} // namespace
