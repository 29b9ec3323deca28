#ifndef READCORE_TESTS_QTREADER_PAGE_PDF_TESTPDFFILES_H
#define READCORE_TESTS_QTREADER_PAGE_PDF_TESTPDFFILES_H

#include <string>

// Small PDF files written by the tests themselves, as bytes.
//
// letterPdf: three US-Letter pages (612 x 792 points). Page p holds one filled rectangle of kRectangleColor[p]
// at kRectangleX, kRectangleY (points from the bottom left) of kRectangleWidth x kRectangleHeight, on white.
// With an outline, its entries in document order (depth first) are:
//   "Cover"        -> page 0
//   "Chapter One"  -> page 1, with the children
//     "Section Ä"  -> page 2 (title written as UTF-16)
//     "Section B"  -> page 2 (a go-to action)
//   "Website"      -> https://example.org/ (outside the document)
namespace testpdf {

struct Rgb
{
    int red;
    int green;
    int blue;
};

constexpr int kPageCount = 3;
constexpr double kPageWidth = 612;
constexpr double kPageHeight = 792;
constexpr double kRectangleX = 72;
constexpr double kRectangleY = 72;
constexpr double kRectangleWidth = 200;
constexpr double kRectangleHeight = 100;
constexpr Rgb kRectangleColor[kPageCount] = {{255, 0, 0}, {0, 128, 0}, {0, 0, 255}};
constexpr const char* kWebsite = "https://example.org/";

std::string letterPdf(bool withOutline);

// `pageCount` US-Letter pages, page p holding one rectangle; the page tree comes first, then each page's contents
// and page object in page order, so that a copy cut short loses the last pages. With `missingContents` >= 0, that
// page's contents name an object the file does not have (the page loads, but draws with a part missing).
std::string manyPagesPdf(int pageCount, int missingContents = -1);

// The three pages of letterPdf without outline, encrypted with the standard security handler so that the empty
// password does not open it.
std::string passwordProtectedPdf();

} // namespace testpdf

#endif // READCORE_TESTS_QTREADER_PAGE_PDF_TESTPDFFILES_H
