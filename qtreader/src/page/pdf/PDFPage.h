#ifndef READCORE_QTREADER_SRC_PAGE_PDF_PDFPAGE_H
#define READCORE_QTREADER_SRC_PAGE_PDF_PDFPAGE_H

#include <vector>

// One rendered PDF page: `height` rows of `stride` bytes, top row first, each pixel three bytes (red, green,
// blue) with no alpha; a row may end in padding after its width * 3 bytes.
//
// A plain value that owns its samples; whoever receives one owns it and frees it when the page is drawn.
struct PDFPage
{
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<unsigned char> samples;
    // False when the library reported a damaged part while drawing: what it could read is drawn, the rest is
    // missing.
    bool complete = true;
};

#endif // READCORE_QTREADER_SRC_PAGE_PDF_PDFPAGE_H
