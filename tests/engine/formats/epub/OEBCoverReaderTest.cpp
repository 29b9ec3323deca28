/*
 * Checks that OEBCoverReader::readCover, given a package entry inside a zip, returns the archive
 * path plus the entry name of the book's cover. It returns an empty string when nothing names a
 * cover or the package cannot be read. The first test runs a table of cases: each writes a minimal
 * archive with its own package document and extra members into one temp folder, then compares the
 * result. The second test feeds paths that cannot be opened.
 */
#include "engine/formats/epub/OEBCoverReader.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/foundation/io/File.h"
#include "tests/engine/formats/epub/EpubTestBooks.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace {

// The first img has a ../ step and an escaped space, so the expected cover is "OEBPS/Images/front
// page.jpg". The second img plays no part in that result.
const char kPageWithImage[] = "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>x</p>"
                              "<img src=\"../Images/front%20page.jpg\"/><img src=\"second.jpg\"/></body></html>";

TEST(OEBCoverReaderTest, FirstQualifyingElementNamesTheCover)
{
    installEngineTestPlatform();
    TempFolder folder;
    // Each case becomes its own package: metadata, manifest and guide fill the OPF, and extra adds
    // the pages or sheets those refer to.
    struct Case
    {
        const char* name;
        std::string metadata;
        std::string manifest;
        std::string guide;
        EpubMembers extra;
        const char* cover; // entry name; "" for none
    };
    // The expectations pin these rules. properties is a whitespace list (tabs included) where
    // cover-image counts and cover-images does not. Meta name and guide type "Cover" are not
    // accepted. An upper-case extension such as cover.JPG still is. hrefs resolve against the
    // package folder, so ../Images/c.jpeg lands at the archive root, and %20 is decoded. An SVG
    // with no raster image, or a cover page drawing only vectors, is itself the cover. A
    // body-class background-image from a linked sheet counts.
    const Case cases[] = {
        {"EPUB 3 cover-image property",
         "",
         "<item id=\"i\" href=\"Images/c.png\" media-type=\"image/png\" properties=\"cover-image\"/>",
         "",
         {},
         "OEBPS/Images/c.png"},
        {"cover-image among several properties",
         "",
         "<item id=\"n\" href=\"Text/nav.xhtml\" properties=\"nav cover-images\"/>"
         "<item id=\"i\" href=\"Images/c.png\" media-type=\"image/png\" properties=\" svg\tcover-image  \"/>",
         "",
         {},
         "OEBPS/Images/c.png"},
        {"meta cover id",
         "<meta name=\"cover\" content=\"pic\"/>",
         "<item id=\"other\" href=\"Images/o.png\"/><item id=\"pic\" href=\"Images/pic.gif\"/>",
         "",
         {},
         "OEBPS/Images/pic.gif"},
        {"meta name Cover is compared exactly",
         "<meta name=\"Cover\" content=\"pic\"/>",
         "<item id=\"pic\" href=\"Images/pic.gif\"/>",
         "",
         {},
         ""},
        {"id cover with an upper-case extension",
         "",
         "<item id=\"cover\" href=\"Images/cover.JPG\"/>",
         "",
         {},
         "OEBPS/Images/cover.JPG"},
        {"href walking up from the package",
         "",
         "<item id=\"cover\" href=\"../Images/c.jpeg\"/>",
         "",
         {},
         "Images/c.jpeg"},
        {"guide cover page: its first image",
         "",
         "",
         "<reference type=\"cover\" href=\"Text/cover.xhtml\"/>",
         {{"OEBPS/Text/cover.xhtml", kPageWithImage}},
         "OEBPS/Images/front page.jpg"},
        {"SVG image in a cover page",
         "",
         "",
         "<reference type=\"other.ms-coverimage-standard\" href=\"Text/cover.xhtml\"/>",
         {{"OEBPS/Text/cover.xhtml",
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\"><image xlink:href=\"../Images/c.png\"/></svg></body>"
           "</html>"}},
         "OEBPS/Images/c.png"},
        {"SVG image named by a plain href in a cover page",
         "",
         "",
         "<reference type=\"cover\" href=\"Text/cover.xhtml\"/>",
         {{"OEBPS/Text/cover.xhtml",
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><svg xmlns=\"http://www.w3.org/2000/svg\" "
           "viewBox=\"0 0 600 800\"><image width=\"600\" height=\"800\" href=\"../Images/c.jpg\"/></svg>"
           "</body></html>"}},
         "OEBPS/Images/c.jpg"},
        {"SVG document as the cover page",
         "",
         "<item id=\"cover\" href=\"Images/cover.svg\" media-type=\"image/svg+xml\"/>",
         "",
         {{"OEBPS/Images/cover.svg",
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"600\" height=\"800\"><title>Cover</title>"
           "<image width=\"600\" height=\"800\" href=\"c%20front.jpg\"/></svg>"}},
         "OEBPS/Images/c front.jpg"},
        {"SVG document drawn in vectors only",
         "",
         "<item id=\"i\" href=\"Images/cover.svg\" media-type=\"image/svg+xml\" properties=\"cover-image\"/>",
         "",
         {{"OEBPS/Images/cover.svg",
           "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 6 8\"><rect width=\"6\" height=\"8\"/></svg>"}},
         "OEBPS/Images/cover.svg"},
        {"cover page that draws its cover in vectors only",
         "",
         "",
         "<reference type=\"cover\" href=\"Text/cover.xhtml\"/>",
         {{"OEBPS/Text/cover.xhtml",
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><svg xmlns=\"http://www.w3.org/2000/svg\" "
           "viewBox=\"0 0 6 8\"><text y=\"4\">Title</text></svg></body></html>"}},
         "OEBPS/Text/cover.xhtml"},
        {"background of the body class",
         "",
         "",
         "<reference type=\"cover\" href=\"Text/cover.xhtml\"/>",
         {{"OEBPS/Text/cover.xhtml",
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><link rel=\"Stylesheet\" type=\"text/CSS\" "
           "href=\"../Styles/c.css\"/></head><body class=\"front\"><p>no image</p></body></html>"},
          {"OEBPS/Styles/c.css", ".front { background-image: url(../Images/bg.png); }"}},
         "OEBPS/Images/bg.png"},
        {"cover page without a picture",
         "",
         "",
         "<reference type=\"cover\" href=\"Text/cover.xhtml\"/>",
         {{"OEBPS/Text/cover.xhtml", "<html><body><p>nothing</p></body></html>"}},
         ""},
        {"guide type Cover does not count", "", "", "<reference type=\"Cover\" href=\"Images/c.png\"/>", {}, ""},
        {"nothing names a cover",
         "<meta name=\"author\" content=\"x\"/>",
         "<item id=\"a\" href=\"Text/a.xhtml\"/>",
         "<reference type=\"toc\" href=\"Text/a.xhtml\"/>",
         {},
         ""},
    };
    // The counter gives every case its own archive name, cover1.epub upward, in the shared folder.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The archive holds only the case's extra members and the package, with no mimetype or
        // container.xml, because the reader is pointed straight at OEBPS/content.opf.
        EpubMembers members = c.extra;
        members.emplace_back("OEBPS/content.opf", opfDocument(c.metadata, c.manifest, "", "", c.guide));
        const std::string path = writeEpub(folder, "cover" + std::to_string(++n) + ".epub", members);
        OEBCoverReader reader;
        // A path of the form archive?entry addresses an entry in the zip. For the third case
        // ("meta cover id") the expected result is the path of cover3.epub followed by
        // "?OEBPS/Images/pic.gif".
        const std::string cover = reader.readCover(File(path + "?OEBPS/content.opf"));
        EXPECT_EQ(cover, c.cover[0] == '\0' ? std::string() : path + "?" + c.cover);
    }
}

TEST(OEBCoverReaderTest, UnreadablePackageHasNoCover)
{
    // Both an empty path and an archive that does not exist must give an empty cover instead of
    // failing the test.
    installEngineTestPlatform();
    OEBCoverReader reader;
    EXPECT_EQ(reader.readCover(File("")), "");
    EXPECT_EQ(reader.readCover(File("/no/such/book.epub?content.opf")), "");
}

} // namespace
