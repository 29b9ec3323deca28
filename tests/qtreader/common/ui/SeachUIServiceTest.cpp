/*
 * Checks the search box that SeachUIService builds: its look, the clear action inside it, and how
 * typing, deleting, Return and the clear action reach the owner's two slots. The fixture builds
 * the box with member pointers to SearchOwner's slots, shows it, waits until it is active and
 * gives it focus, so key clicks reach it as real typing.
 */
#include "qtreader/common/src/ui/SeachUIService.h"

#include <memory>

#include <QAction>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The owner of a search box: counts its search and cancel slots.
class SearchOwner : public QObject
{
public:
    // Counters only; the tests read them to see how often the box called each slot.
    void seach() { ++searches; }
    void cancel() { ++cancels; }

    int searches = 0;
    int cancels = 0;
};

class SeachUIServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        service = new SeachUIService(&owner);
        // The result of createSeachLineEdit is cast to QLineEdit; a failed cast leaves box null
        // and stops the test at the assertion below.
        box.reset(qobject_cast<QLineEdit*>(service->createSeachLineEdit(QSize(200, 24), QStringLiteral("Search"),
                                                                        &SearchOwner::seach, &SearchOwner::cancel)));
        ASSERT_NE(box, nullptr);
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(box.get()));
        box->setFocus();
    }

    // Declared before box, so box is destroyed first and never outlives the owner of its slots.
    SearchOwner owner;
    SeachUIService* service = nullptr;
    std::unique_ptr<QLineEdit> box;
};

TEST_F(SeachUIServiceTest, BoxHasPlaceholderFontAndOneHiddenAction)
{
    EXPECT_EQ(box->placeholderText(), QStringLiteral("Search"));
    EXPECT_EQ(box->font().pixelSize(), 11);
    EXPECT_EQ(box->focusPolicy(), Qt::StrongFocus);
    QAction* clear = service->clearActionOfBox();
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(box->actions(), QList<QAction*>({clear}));
    // With the box still empty, the clear action starts hidden.
    EXPECT_FALSE(clear->isVisible());
    EXPECT_FALSE(clear->icon().isNull());
    // The search icon the box names exists, although it is shown nowhere.
    EXPECT_FALSE(QImage(QStringLiteral(":/apppic/apppic/seachIcon.png")).isNull());
}

TEST_F(SeachUIServiceTest, TypingShowsTheClearIconAndDeletingTheLastCharacterCancelsOnce)
{
    QAction* clear = service->clearActionOfBox();
    QTest::keyClicks(box.get(), QStringLiteral("ab"));
    EXPECT_TRUE(clear->isVisible());
    EXPECT_EQ(owner.cancels, 0);
    QTest::keyClick(box.get(), Qt::Key_Backspace);
    // With one character left the icon stays and nothing is cancelled; only the box becoming empty
    // cancels.
    EXPECT_TRUE(clear->isVisible());
    QTest::keyClick(box.get(), Qt::Key_Backspace);
    EXPECT_FALSE(clear->isVisible());
    EXPECT_EQ(owner.cancels, 1);
}

TEST_F(SeachUIServiceTest, ClearIconCancelsAndReturnSearches)
{
    QTest::keyClicks(box.get(), QStringLiteral("word"));
    QTest::keyClick(box.get(), Qt::Key_Return);
    EXPECT_EQ(owner.searches, 1);
    // Triggering the clear action cancels without starting another search.
    service->clearActionOfBox()->trigger();
    EXPECT_EQ(owner.cancels, 1);
    EXPECT_EQ(owner.searches, 1);
}

} // namespace
