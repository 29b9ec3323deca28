#include "qtreader/src/service/text/TextAheadQueue.h"

#include <string>
#include <vector>

#include <QString>
#include <gtest/gtest.h>

namespace {

std::vector<std::string> textsOf(const std::vector<TextAheadQueue::Character>& characters)
{
    std::vector<std::string> texts;
    for (const TextAheadQueue::Character& character : characters) {
        texts.push_back(character.text);
    }
    return texts;
}

// Each wide character once, in the order first met, in the font first met in; narrow characters, four-byte ones and
// broken sequences are passed over; at most the limit; an announcement only when one comes to an empty queue.
TEST(TextAheadQueueTest, HandsEachWideCharacterOnceInTheOrderAndFontFirstMet)
{
    TextAheadQueue queue;
    int announced = 0;
    queue.add(18, QString(), false, false, "\xe4\xb8\x80"); // not started: nothing
    queue.start(4, [&announced]() { ++announced; });
    EXPECT_TRUE(queue.wanted());
    // 天下 a narrow "ab", a four-byte character, a cut sequence and a surrogate's encoding between them.
    queue.add(18, QStringLiteral("Song"), false, false,
              "\xe5\xa4\xa9"
              "ab\xf0\x9f\x98\x80\xe4\xb8"
              "\xed\xa0\x80\xe4\xb8\x8b");
    EXPECT_EQ(announced, 1);
    queue.add(25, QString(), true, true, "\xe5\xa4\xa9\xe5\xa4\xa7"); // 天 again, bold: kept as first met; 大 new
    EXPECT_EQ(announced, 1); // two waited already

    std::vector<TextAheadQueue::Character> first = queue.take(2);
    EXPECT_EQ(textsOf(first), (std::vector<std::string> {"\xe5\xa4\xa9", "\xe4\xb8\x8b"}));
    EXPECT_EQ(first.front().pixelSize, 18);
    EXPECT_EQ(first.front().family, QStringLiteral("Song"));
    EXPECT_FALSE(first.front().bold);
    const std::vector<TextAheadQueue::Character> rest = queue.take(10);
    ASSERT_EQ(textsOf(rest), (std::vector<std::string> {"\xe5\xa4\xa7"}));
    EXPECT_EQ(rest.front().pixelSize, 25);
    EXPECT_TRUE(rest.front().bold);
    EXPECT_TRUE(rest.front().italic);
    EXPECT_TRUE(queue.take(10).empty());

    // The fourth character fills the limit: the queue wants no more.
    queue.add(18, QString(), false, false, "\xe4\xba\xba\xe5\xb1\xb1"); // 人 山
    EXPECT_EQ(announced, 2); // the queue was empty again
    EXPECT_FALSE(queue.wanted());
    EXPECT_EQ(textsOf(queue.take(10)), (std::vector<std::string> {"\xe4\xba\xba"}));
}

TEST(TextAheadQueueTest, AfterStopNothingIsKeptOrAnnounced)
{
    TextAheadQueue queue;
    int announced = 0;
    queue.start(100, [&announced]() { ++announced; });
    queue.add(18, QString(), false, false, "\xe5\xa4\xa9");
    queue.stop();
    EXPECT_FALSE(queue.wanted());
    EXPECT_TRUE(queue.take(10).empty());
    queue.add(18, QString(), false, false, "\xe4\xb8\x8b");
    EXPECT_TRUE(queue.take(10).empty());
    EXPECT_EQ(announced, 1);
    // A new start forgets what was handed before.
    queue.start(100, [&announced]() { ++announced; });
    queue.add(18, QString(), false, false, "\xe5\xa4\xa9");
    EXPECT_EQ(textsOf(queue.take(10)), (std::vector<std::string> {"\xe5\xa4\xa9"}));
    EXPECT_EQ(announced, 2);
}

// Only the opening text is scanned: a book with few wide characters (Latin text with its curly quotes) does not
// keep every piece of its pagination going through the queue's lock.
TEST(TextAheadQueueTest, NothingIsWantedOnceTheOpeningTextHasBeenScanned)
{
    TextAheadQueue queue;
    queue.start(100, []() {});
    const std::string latin(TextAheadQueue::kTextBytes / 2, 'a');
    queue.add(18, QString(), false, false, latin);
    EXPECT_TRUE(queue.wanted());
    queue.add(18, QString(), false, false, latin + "\xe5\xa4\xa9");
    EXPECT_FALSE(queue.wanted());
    // The character in the text that reached the bound is still handed; nothing after it is.
    queue.add(18, QString(), false, false, "\xe4\xb8\x8b");
    EXPECT_EQ(textsOf(queue.take(10)), (std::vector<std::string> {"\xe5\xa4\xa9"}));
}

} // namespace
