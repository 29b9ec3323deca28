/*
 * Checks the type number getFileType derives from a path's last suffix, and the starting values of
 * new FileEntity, User and Category records, along with currentUser.
 */
#include "qtreader/common/src/service/FileEntity.h"

#include <gtest/gtest.h>

#include "qtreader/common/src/service/Category.h"
#include "qtreader/common/src/service/User.h"

namespace {

TEST(FileEntityTest, FileTypeComesFromTheLastSuffixIgnoringCase)
{
    // Only the last suffix counts, so "a.epub.gz" gives 0. Dots in folder names are ignored, a
    // trailing dot gives 0, ".epub" counts as a suffix, and case does not matter.
    const struct
    {
        const char* path;
        int type;
    } kCases[] = {
        {"A.EPUB", 5},  {"f.WOFF2", 2},   {"m.mindz", 4},        {"noext", 0},
        {"x.ttf", 2},   {"x.otf", 2},     {"x.ttc", 2},          {"x.woff", 2},
        {"x.jpg", 3},   {"x.JPEG", 3},    {"x.png", 3},          {"x.bmp", 3},
        {"x.gif", 3},   {"b.txt", 6},     {"b.pdf", 7},          {"b.mobi", 8},
        {"b.azw3", 9},  {"d.doc", 20},    {"d.docx", 20},        {"d.rtf", 21},
        {"s.xls", 22},  {"s.xlsx", 22},   {"p.ppt", 23},         {"p.pptx", 23},
        {"w.html", 30}, {"w.xhtml", 30},  {"w.htm", 30},         {"a.mind", 4},
        {"A.MIND", 4},  {"a.epub.gz", 0}, {"/dir.epub/file", 0}, {"/dir.v2/book.txt", 6},
        {"", 0},        {"trailing.", 0}, {".epub", 5},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(getFileType(row.path), row.type);
    }
}

TEST(FileEntityTest, NewRecordsStartWithoutIdCoverOrTransferAndTheGuestIsMinusOne)
{
    const FileEntity book;
    EXPECT_EQ(book.bookId, -1);
    EXPECT_EQ(book.coverStatus, -1);
    EXPECT_EQ(book.isDownLoad, 0);
    EXPECT_EQ(book.transferState, 0);
    EXPECT_EQ(book.uploadStage, 101);
    EXPECT_EQ(book.idState, 1);
    EXPECT_FALSE(book.coverLoaded);
    EXPECT_FALSE(book.selected);
    EXPECT_TRUE(book.coverPixmap.isNull());

    const User user;
    EXPECT_EQ(user.userId, "-1");
    EXPECT_EQ(user.userId, User::NoneLoginUserId);
    EXPECT_EQ(user.usedSize, 0);
    EXPECT_EQ(user.totalSize, 0);
    EXPECT_EQ(currentUser()->userId, User::NoneLoginUserId);
    // currentUser returns the same object on every call, and it begins as the guest.
    EXPECT_EQ(currentUser(), currentUser());

    const Category category;
    EXPECT_EQ(category.categoryId, -2);
}

} // namespace
