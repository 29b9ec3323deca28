/*
 * Checks that MD5Service::md5 hashes the UTF-8 bytes of a string and gives the digest as 32
 * lower-case hex digits. A null string hashes as empty input.
 */
#include "qtreader/common/src/service/MD5Service.h"

#include <gtest/gtest.h>

namespace {

TEST(MD5ServiceTest, DigestsTheUtf8BytesAsLowerCaseHex)
{
    const struct
    {
        QString text;
        const char* digest;
    } cases[] = {
        {QString(), "d41d8cd98f00b204e9800998ecf8427e"},
        {QStringLiteral("abc"), "900150983cd24fb0d6963f7d28e17f72"},
        {QStringLiteral("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6"},
        // "é" is hashed as its two UTF-8 bytes C3 A9.
        {QStringLiteral("é"), "66ddcd97cfdeabb2f6fb8a999b4bc76f"},
    };
    for (const auto& c : cases) {
        // The trace names the expected digest, because the input text may not print readably.
        SCOPED_TRACE(c.digest);
        EXPECT_EQ(MD5Service::md5(c.text), QString::fromLatin1(c.digest));
    }
}

} // namespace
