#include <vector>

#include <gtest/gtest.h>

#include "platform/upload/DefaultUploadLibrary.h"
#include "platform/upload/RecordingUploadLibrary.h"

namespace {

TEST(DefaultUploadLibraryTest, InitialisedFromInitUntilTheMatchingCleanup)
{
    DefaultUploadLibrary library;
    ASSERT_FALSE(DefaultUploadLibrary::isInitialised());

    EXPECT_EQ(library.globalInit(UploadLibrary::kUploadInitAll), kUploadOk);
    // Another instance sees the same process-wide state.
    EXPECT_TRUE(DefaultUploadLibrary::isInitialised());
    DefaultUploadLibrary other;
    EXPECT_EQ(other.globalInit(UploadLibrary::kUploadInitNetwork), kUploadOk);

    library.globalCleanup();
    EXPECT_TRUE(DefaultUploadLibrary::isInitialised()) << "one init is still open";
    other.globalCleanup();
    EXPECT_FALSE(DefaultUploadLibrary::isInitialised());

    // A clean-up without an init changes nothing and does not unbalance the next pair.
    library.globalCleanup();
    EXPECT_EQ(library.globalInit(UploadLibrary::kUploadInitAll), kUploadOk);
    EXPECT_TRUE(DefaultUploadLibrary::isInitialised());
    library.globalCleanup();
    EXPECT_FALSE(DefaultUploadLibrary::isInitialised());
}

TEST(DefaultUploadLibraryTest, UnknownPartsAreRefusedAndNothingIsPrepared)
{
    DefaultUploadLibrary library;
    const long kBadFlags[] = {2, 1 | 4, 0x100};
    for (long flags : kBadFlags) {
        SCOPED_TRACE(flags);
        EXPECT_EQ(library.globalInit(flags), kUploadInitBadFlags);
        EXPECT_FALSE(DefaultUploadLibrary::isInitialised());
    }
    // Preparing no part succeeds but leaves uploads refused.
    EXPECT_EQ(library.globalInit(0), kUploadOk);
    EXPECT_FALSE(DefaultUploadLibrary::isInitialised());
    library.globalCleanup();
}

TEST(RecordingUploadLibraryTest, RecordsCallsInOrderAndTellsTheObserver)
{
    RecordingUploadLibrary library;
    std::vector<size_t> seenCounts;
    library.setObserver([&](const UploadLibraryCall&) { seenCounts.push_back(library.calls().size()); });
    library.setInitResult(kUploadInitBadFlags);

    EXPECT_EQ(library.globalInit(-1), kUploadInitBadFlags);
    library.globalCleanup();

    const std::vector<UploadLibraryCall> calls = library.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, UploadLibraryCall::Kind::GlobalInit);
    EXPECT_EQ(calls[0].flags, -1);
    EXPECT_EQ(calls[1].kind, UploadLibraryCall::Kind::GlobalCleanup);
    // The observer runs after the call was recorded.
    EXPECT_EQ(seenCounts, (std::vector<size_t> {1, 2}));
}

} // namespace
