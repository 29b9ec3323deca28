/*
 * Tests ImageService, which fits images into the 400 by 600 reading area set up in SetUp and
 * records each scaled size as the BookModel's thumbnail size. The service keeps pointers to the
 * fixture's model and config, so a later change to m_config changes what getImageSize returns.
 * Only the first usable intrinsic size of an image is kept, while setImageSize overrides the
 * recorded scaled size.
 */
#include "engine/formats/images/ImageService.h"

#include <memory>

#include <gtest/gtest.h>

#include "engine/formats/client/ReadAreaConfig.h"
#include "engine/foundation/text/BookModel.h"
#include "tests/support/EngineTestPlatform.h"

namespace {

class ImageServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installEngineTestPlatform();
        m_config.readWidth = 400;
        m_config.readHeight = 600;
        BookInfo book;
        book.bookId = "image-service";
        m_model = std::make_unique<BookModel>(book);
        // Only blocks 0 and 1 get entries, so block 5 in the second test has none.
        m_model->initBlockEntries(2);
        // The service holds raw pointers; m_service is declared last, so it is destroyed before
        // the model and config it points to.
        m_service = std::make_unique<ImageService>(m_model.get(), &m_config);
    }

    ReadAreaConfig m_config;
    std::unique_ptr<BookModel> m_model;
    std::unique_ptr<ImageService> m_service;
};

TEST_F(ImageServiceTest, ImagesAreFittedIntoTheReadingArea)
{
    struct Case
    {
        ImageSize original;
        ImageSize scaled;
    };
    // First case: the width limit gives a factor of 0.4, so 1000x500 becomes 400x200. Second case:
    // the height limit gives 2/3, so 300x900 becomes 200x600. Third case: images that already fit
    // are not enlarged.
    const Case cases[] = {
        {{1000, 500}, {400, 200}},
        {{300, 900}, {200, 600}},
        {{100, 100}, {100, 100}},
    };
    int32_t id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(id);
        m_service->setImageOriginalSize(0, id, c.original);
        EXPECT_TRUE(m_service->hasImage(0, id));
        const std::optional<ImageSize> scaled = m_service->getImageSize(0, id);
        ASSERT_TRUE(scaled.has_value());
        EXPECT_EQ(*scaled, c.scaled);
        ImageSize recorded;
        ASSERT_TRUE(m_model->getImageThumbnailSize(0, id, &recorded));
        EXPECT_EQ(recorded, c.scaled);
        ++id;
    }
}

TEST_F(ImageServiceTest, FirstUsableSizeStaysAndFollowsTheSettings)
{
    m_service->setImageOriginalSize(1, 0, ImageSize(0, 50)); // no usable size: not recorded
    EXPECT_FALSE(m_service->hasImage(1, 0));
    m_service->setImageOriginalSize(1, 0, ImageSize(800, 400));
    m_service->setImageOriginalSize(1, 0, ImageSize(10, 10)); // the first size stays
    EXPECT_EQ(m_service->getImageSize(1, 0), std::optional<ImageSize>(ImageSize(400, 200)));

    m_config.readWidth = 200; // a new layout: the scaled size follows
    EXPECT_EQ(m_service->getImageSize(1, 0), std::optional<ImageSize>(ImageSize(200, 100)));

    EXPECT_TRUE(m_service->setImageSize(1, 0, ImageSize(50, 25)));
    ImageSize recorded;
    ASSERT_TRUE(m_model->getImageThumbnailSize(1, 0, &recorded));
    EXPECT_EQ(recorded, ImageSize(50, 25));

    // Image 7 of block 1 was never given a size.
    EXPECT_FALSE(m_service->getImageSize(1, 7).has_value());
    // A block without a scaled-size map gives no size even when the intrinsic size is known.
    m_service->setImageOriginalSize(5, 0, ImageSize(10, 10));
    EXPECT_TRUE(m_service->hasImage(5, 0));
    EXPECT_FALSE(m_service->getImageSize(5, 0).has_value());
}

TEST_F(ImageServiceTest, ScalingUsesTheReadingAreaUnlessGivenAMaximum)
{
    ImageSize size;
    m_service->scaleImageSize(800, 1200, &size);
    EXPECT_EQ(size, ImageSize(400, 600));
    // A maximum width of 100 shrinks 800x1200 by a factor of 8, to 100x150.
    m_service->scaleImageSize(800, 1200, &size, 100, -1);
    EXPECT_EQ(size, ImageSize(100, 150));
    // 300x225 already fits within 500x500, so it keeps its size.
    m_service->scaleImageSize(300, 225, &size, 500, 500);
    EXPECT_EQ(size, ImageSize(300, 225));
}

} // namespace
