/*
 * Checks that realPath rewrites a path string in place into an absolute, normalised path,
 * resolving relative paths against the current folder and a leading "~" or "~/" against home. The
 * cases show empty input giving the current folder, "." and ".." steps collapsing, ".." at the
 * root staying at "/", and repeated or trailing slashes being dropped.
 */
#include "engine/qt/RealPath.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(RealPathTest, NormalisesAgainstHomeAndCurrentFolder)
{
    const std::string home = "/home/reader";
    const std::string current = "/work/dir";
    struct Case
    {
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {"", "/work/dir"},
        {"~", "/home/reader"},
        {"~/books/", "/home/reader/books"},
        {"~other/x", "~other/x"}, // only "~" and "~/" mean home
        {"a/./b//c/", "/work/dir/a/b/c"},
        {"/a/b/../c", "/a/c"},
        {"/a/b/c/../../d", "/a/d"},
        {"/a/b/..", "/a"},
        {"/a/..", "/"},
        {"/..", "/"},
        {"/../x", "/x"},
        {"/../../x/./y/.", "/x/y"},
        {"/a/.", "/a"},
        {"/./././a", "/a"},
        {"////", "/"},
        {"/", "/"},
        {"C:/books", "/work/dir/C:/books"}, // a drive letter counts as relative
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The path is copied first because realPath changes its argument.
        std::string path = c.path;
        realPath(path, home, current);
        EXPECT_EQ(path, c.expected);
    }
}

} // namespace
