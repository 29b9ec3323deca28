/*
 * Tests for TableColumnCounter, which is built once from a document's text and then asked, through
 * columns(n), how many grid columns the cells of the n-th table start in. Tables are numbered from
 * 1 in document order. Table 0 and any number past the last table give 0.
 */
#include "engine/foundation/xhtml/TableColumnCounter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/foundation/text/TextStyle.h"

namespace {

TEST(TableColumnCounterTest, CountsTheGridColumnsTheCellsOfAllRowsOfATableStartIn)
{
    std::string wide = "<table><tr>";
    for (int i = 0; i < 1200; ++i) {
        wide += "<td>w</td>";
    }
    wide += "</tr></table>";
    // Each case is one table's inner markup and the column count expected for it. For example, in
    // the colspan case the second row's colspan="3" cell fills columns 1 to 3, so "e" starts
    // column 4 and the count is 4.
    const struct
    {
        const char* name;
        std::string table;
        int32_t columns;
    } cases[] = {
        {"the first row is the widest", "<tr><td>a</td><td>b</td><td>c</td></tr><tr><td>d</td></tr>", 3},
        {"a later row holds more cells", "<tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td><td>e</td></tr>", 3},
        {"a colspan puts a later cell past the first row's columns",
         "<tr><td>a</td><td>b</td><td>c</td></tr><tr><td colspan=\"3\">d</td><td>e</td></tr>", 4},
        {"a colspan at a row's end starts no column",
         "<tr><td>a</td><td>b</td></tr><tr><td>c</td><td colspan=\"100000\">d</td></tr>", 2},
        {"a cell spanning rows pushes the cells below it right",
         "<tr><td rowspan=\"3\">a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr><tr><td>e</td><td>f</td></tr>"
         "<tr><td>g</td></tr>",
         3},
        {"a cell spanning rows and columns",
         "<tr><td colspan=\"2\" rowspan=\"2\">a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr>", 4},
        {"a span of rows ends",
         "<tr><td rowspan=\"2\">a</td><td>b</td></tr><tr><td>c</td></tr><tr><td>d</td>"
         "<td>e</td></tr>",
         2},
        {"a hostile rowspan", "<tr><td rowspan=\"99999999999\">a</td></tr><tr><td>b</td></tr>", 2},
        {"spans of 0, negative and not numbers count 1",
         "<tr><td colspan=\"0\">a</td><td colspan=\"-2\">b</td><td colspan=\"x\">c</td><td colspan=\"2.5\">d</td>"
         "<td>e</td></tr>",
         6},
        {"head, body and foot rows, any case, single quotes and unquoted values",
         "<THEAD><TR><TH>a</TH></TR></THEAD><tbody><tr><Td ColSpan='2' colspan='3'>b</Td><td>c</td></tr></tbody>"
         "<tfoot><tr><td colspan=2>d</td><td>e</td><th>f</th></tr></tfoot>",
         4},
        {"rows and cells left open", "<tr><td>a<td>b<tr><td>c<td>d<td>e", 3},
        {"the cells of a table inside a cell do not count",
         "<tr><td>a<table><tr><td>x</td><td>y</td><td>z</td></tr></table></td></tr>", 1},
        {"markup that starts no element",
         "<tr><td title=\"<td>\">a</td><!-- <td>b</td> --><td><![CDATA[<td>c</td>]]></td><?pi <td>?></tr>"
         "<tr><script>var s = '<td>';</script><style>td::before { content: '<td>' }</style><h:td>x</h:td>"
         "<td>d</td></tr>",
         2},
        {"no row", "<caption>c</caption>", 0},
        {"cells outside any row", "<td>a</td><td>b</td>", 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // The nested case holds a second table inside the tested one, which moves the wide table
        // from number 2 to number 3.
        const bool nested = test.name == std::string("the cells of a table inside a cell do not count");
        // The tested table is always table 1. It follows a DOCTYPE whose entity text holds
        // "<table>", which must not count. After it come the wide table, an empty self-closed
        // table and a bare "<" in text.
        const std::string document = "<?xml version=\"1.0\"?><!DOCTYPE html [<!ENTITY t \"<table>\">]><html><body>"
                                     "<p>x</p><table>"
            + test.table + "</table>" + wide + "<table/><p>a < b</p></body></html>";
        const TableColumnCounter counter(document);
        EXPECT_EQ(counter.columns(1), test.columns);
        // A row of more cells than a table is given columns counts that many; an empty table none.
        const int32_t last = nested ? 3 : 2;
        EXPECT_EQ(counter.columns(last), TextStyle::kMaxTableColumns);
        // The self-closed table still counts as a table, one with no row.
        EXPECT_EQ(counter.columns(last + 1), 0);
        EXPECT_EQ(counter.columns(last + 2), 0) << "no such table";
        EXPECT_EQ(counter.columns(0), 0);
    }
}

TEST(TableColumnCounterTest, ADocumentBrokenOffAnywhereIsCountedUpToThere)
{
    const std::string document = "<table><tr><td colspan=\"2\">a</td></tr><tr><td>b</td><td>c</td><td rowspan=\"2\">"
                                 "d</td></tr><!-- x --><tr><td>e</td></tr></table>";
    // Every prefix is tried, from the empty text to the whole document, including cuts inside
    // tags, comments and quoted values. A cut may lower the count but never raise it above the
    // full document's.
    for (std::size_t size = 0; size <= document.size(); ++size) {
        SCOPED_TRACE(size);
        const TableColumnCounter counter(std::string_view(document).substr(0, size));
        EXPECT_LE(counter.columns(1), 3);
    }
    // Row 1 gives 2 columns and row 2 gives 3. In row 3, "e" starts column 1 while "d" still
    // covers column 3 from above, so the count is 3.
    EXPECT_EQ(TableColumnCounter(document).columns(1), 3);
}

TEST(TableColumnCounterTest, ManyDeclarationsAreReadInOnePass)
{
    // Declarations outside a document type (a broken document, read leniently) by the million: each is passed over
    // where it ends, not by a look for an internal subset through all the text after it.
    std::string document = "<table><tr><td>a</td><td>b</td></tr></table>";
    const std::string declaration = "<!x>";
    // Reserving the space once keeps two million appends from reallocating the string over and
    // over.
    document.reserve(document.size() + declaration.size() * 2000000 + 64);
    for (int i = 0; i < 2000000; ++i) {
        document += declaration;
    }
    // The entity's "<table>" inside this internal subset must not count, so exactly two tables
    // follow: 2 columns, then 1, and no third table.
    document += "<!DOCTYPE t [<!ENTITY e \"<table>\">]><table><tr><td>c</td></tr></table>";
    const TableColumnCounter counter(document);
    EXPECT_EQ(counter.columns(1), 2);
    EXPECT_EQ(counter.columns(2), 1);
    EXPECT_EQ(counter.columns(3), 0);
}

} // namespace
