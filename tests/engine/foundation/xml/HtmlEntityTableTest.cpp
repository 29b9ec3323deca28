/*
 * Checks HtmlEntityTable::codePoint on names at both ends of the table and in each group of it,
 * and on near misses, which must all return 0.
 */
#include "engine/foundation/xml/HtmlEntityTable.h"

#include <gtest/gtest.h>

namespace {

TEST(HtmlEntityTableTest, EveryGroupOfNamesIsFoundAndNothingElse)
{
    struct Case
    {
        const char* name;
        uint32_t codePoint;
    };
    // The misses are the empty name, a wrong case, a trailing semicolon or blank, a prefix, a
    // longer name, and names that sort before the first and after the last entry.
    const Case cases[] = {
        {"AElig", 0x00C6}, // first in byte order
        {"zwnj", 0x200C}, // last
        {"nbsp", 0x00A0},
        {"yuml", 0x00FF},
        {"Yuml", 0x0178}, // Latin-1 and special, case-sensitive
        {"alefsym", 0x2135},
        {"thetasym", 0x03D1},
        {"diams", 0x2666}, // symbols
        {"mdash", 0x2014},
        {"rsquo", 0x2019},
        {"hellip", 0x2026},
        {"euro", 0x20AC},
        {"amp", 0x0026},
        {"apos", 0x0027}, // the XML ones
        {"", 0},
        {"NBSP", 0},
        {"nbsp;", 0},
        {"nbs", 0},
        {"zwnjx", 0},
        {"hearts ", 0},
        {"AAAA", 0},
        {"zzzz", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HtmlEntityTable::codePoint(c.name), c.codePoint) << c.name;
    }
}

} // namespace
