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
        const std::string head = "<?xml version=\"1.0\"?><!DOCTYPE html [<!ENTITY t \"<table>\">]><html><body><p>x</p>";
        const std::string table = "<table>" + test.table + "</table>";
        const std::string document = head + table + wide + "<table/><p>a < b</p></body></html>";
        const TableColumnCounter counter(document);
        // A table is known anywhere in its start tag, from its '<' to its '>'.
        EXPECT_EQ(counter.columnsAt(int64_t(head.size())), test.columns);
        EXPECT_EQ(counter.columnsAt(int64_t(head.size() + 6)), test.columns);
        EXPECT_EQ(counter.columnsAt(int64_t(head.size() + 7)), 0) << "past the tag";
        EXPECT_EQ(counter.columnsAt(int64_t(head.size() - 1)), 0);
        // A row of more cells than a table is given columns counts that many; an empty table none.
        const std::size_t wideAt = head.size() + table.size();
        EXPECT_EQ(counter.columnsAt(int64_t(wideAt)), TextStyle::kMaxTableColumns);
        EXPECT_EQ(counter.columnsAt(int64_t(wideAt + wide.size())), 0);
        EXPECT_EQ(counter.columnsAt(int64_t(document.find("<table>"))), 0) << "in the document type";
        EXPECT_EQ(counter.columnsAt(-1), 0);
        EXPECT_EQ(counter.columnsAt(int64_t(document.size()) + 10), 0);
    }
}

// A table is known by where its start tag stands: one in a script, which is text here, is none, and the tables
// after it keep their counts; a tag ends at the first '>' outside a quoted attribute value.
TEST(TableColumnCounterTest, TablesAreKnownByWhereTheirStartTagsStand)
{
    const struct
    {
        const char* name;
        std::string document;
        std::string table; // the start tag of the table asked about (its first one in the document)
        int32_t columns;
    } cases[] = {
        {"a table in a script before a table",
         "<body><script>var t = '<table><tr><td>x</td></tr></table>';</script><table id=\"t\"><tr><td>a</td></tr>"
         "<tr><td>b</td><td>c</td><td>d</td></tr></table></body>",
         "<table id=\"t\">", 3},
        {"the table in the script", "<body><script><table id=\"s\"><tr><td>x</td></tr></table></script></body>",
         "<table id=\"s\">", 0},
        {"a '>' in a quoted attribute of a cell",
         "<table><tr><td title=\"a>b\" colspan=\"3\">x</td><td>y</td></tr></table>", "<table>", 4},
        {"a '>' in a quoted attribute of the table",
         "<table summary='x > y' id=\"t\"><tr><td>a</td><td>b</td></tr></table>", "<table summary", 2},
        {"a quote inside an unquoted value opens nothing",
         "<table><tr><td title=it's colspan=2>a</td><td>b</td></tr></table>", "<table>", 3},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const TableColumnCounter counter(test.document);
        const std::size_t at = test.document.find(test.table);
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(counter.columnsAt(int64_t(at)), test.columns);
        // Its end: the first '>' after the start that stands outside quotes.
        const std::size_t end = test.document.find("><tr>", at);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(counter.columnsAt(int64_t(end)), test.columns);
    }
}

TEST(TableColumnCounterTest, ADocumentBrokenOffAnywhereIsCountedUpToThere)
{
    const std::string document = "<table><tr><td colspan=\"2\">a</td></tr><tr><td>b</td><td>c</td><td rowspan=\"2\">"
                                 "d</td></tr><!-- x --><tr><td>e</td></tr></table>";
    for (std::size_t size = 0; size <= document.size(); ++size) {
        SCOPED_TRACE(size);
        const TableColumnCounter counter(std::string_view(document).substr(0, size));
        EXPECT_LE(counter.columnsAt(0), 3);
    }
    EXPECT_EQ(TableColumnCounter(document).columnsAt(0), 3);
}

TEST(TableColumnCounterTest, ManyDeclarationsAreReadInOnePass)
{
    // Declarations outside a document type (a broken document, read leniently) by the million: each is passed over
    // where it ends, not by a look for an internal subset through all the text after it.
    std::string document = "<table><tr><td>a</td><td>b</td></tr></table>";
    const std::string declaration = "<!x>";
    document.reserve(document.size() + declaration.size() * 2000000 + 64);
    for (int i = 0; i < 2000000; ++i) {
        document += declaration;
    }
    document += "<!DOCTYPE t [<!ENTITY e \"<table>\">]><table><tr><td>c</td></tr></table>";
    const TableColumnCounter counter(document);
    EXPECT_EQ(counter.columnsAt(0), 2);
    EXPECT_EQ(counter.columnsAt(int64_t(document.rfind("<table>"))), 1);
    EXPECT_EQ(counter.columnsAt(int64_t(document.find("<table>", declaration.size()))), 0) << "in the document type";
}

} // namespace
