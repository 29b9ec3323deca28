/*
 * Tests that getInstance caches one element per code, that only the code's low 8 bits choose the
 * element, that the element has kind 1 and no text style, and that threads asking at the same time
 * all get the same pointer.
 */
#include "qtreader/src/service/text/TextControlElement.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(TextControlElementTest, OneSharedElementPerCode)
{
    TextControlElement* paragraph = TextControlElement::getInstance(51);
    EXPECT_EQ(TextControlElement::getInstance(51), paragraph);
    EXPECT_EQ(paragraph->code, 51);
    EXPECT_EQ(paragraph->getKind(), 1);
    EXPECT_TRUE(paragraph->getTextStyle().isNull());
    EXPECT_NE(TextControlElement::getInstance(53), paragraph);
    // Only the low 8 bits name the code.
    EXPECT_EQ(TextControlElement::getInstance(51 + 256), paragraph);
    // -1 reduced to its low 8 bits is 255.
    EXPECT_EQ(TextControlElement::getInstance(-1)->code, 255);
}

TEST(TextControlElementTest, ThreadsAskingAtOnceGetTheSameElement)
{
    std::vector<TextControlElement*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // Each thread stores the pointer it got in its own slot; the slots are compared only after
        // every thread has joined.
        threads.emplace_back([&seen, i] { seen[i] = TextControlElement::getInstance(77); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (TextControlElement* element : seen) {
        EXPECT_EQ(element, TextControlElement::getInstance(77));
    }
}

} // namespace
