/*
 * Builds small PDF files as byte strings for the PDFService tests: a letter with coloured
 * rectangles on each page, a long document, and an encrypted one. PdfWriter gathers object bodies
 * in the order they are created and writes them with their byte offsets in a cross-reference
 * table. Objects that reference objects created later are first reserved as empty placeholders and
 * filled in with set. Every file takes its root from object 1, and the page tree is expected at
 * object 2, so callers must reserve the catalog first on a fresh writer.
 */
#include "tests/qtreader/page/pdf/TestPdfFiles.h"

#include <cstdio>
#include <vector>

namespace testpdf {
namespace {

    // Numbers objects from 1 in the order they are added and writes them with a correct cross-reference table.
    class PdfWriter
    {
    public:
        // Object numbers start at 1 and match the position in m_objects plus one. Object 0 is the
        // free entry that write adds itself.
        int add(const std::string& body)
        {
            m_objects.push_back(body);
            return static_cast<int>(m_objects.size());
        }
        // number must already have been returned by add or reserve. Otherwise the index is outside
        // the vector.
        void set(int number, const std::string& body) { m_objects[static_cast<std::size_t>(number - 1)] = body; }
        int reserve() { return add(std::string()); }

        // Each offset is recorded before its "N 0 obj" header, because the xref must point at that
        // header. The startxref value is the byte offset of the "xref" keyword.
        std::string write(const std::string& trailerExtras) const
        {
            std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
            std::vector<std::size_t> offsets;
            for (std::size_t i = 0; i < m_objects.size(); ++i) {
                offsets.push_back(out.size());
                out += std::to_string(i + 1) + " 0 obj\n" + m_objects[i] + "\nendobj\n";
            }
            const std::size_t xref = out.size();
            // The subsection has one more entry than there are objects: the free entry 0, whose
            // generation is 65535.
            out += "xref\n0 " + std::to_string(m_objects.size() + 1) + "\n0000000000 65535 f \n";
            for (std::size_t offset : offsets) {
                char line[32];
                // Each entry is exactly 20 bytes: a 10-digit offset, a space, a 5-digit
                // generation, a space, "n" and a two-byte end of line.
                std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
                out += line;
            }
            // /Size also counts object 0. trailerExtras is inserted into the trailer dictionary as
            // it is, for example /Encrypt.
            out += "trailer\n<< /Size " + std::to_string(m_objects.size() + 1) + " /Root 1 0 R " + trailerExtras
                + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
            return out;
        }

    private:
        std::vector<std::string> m_objects;
    };

    std::string ref(int number)
    {
        return std::to_string(number) + " 0 R";
    }

    std::string stream(const std::string& content)
    {
        // /Length counts only content, not the newline that comes before endstream.
        return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
    }

    // Converts a 0 to 255 channel to the 0 to 1 range the rg operator takes. For example, 255
    // becomes "1.0000" and 0 becomes "0.0000".
    std::string colour(int value)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%.4f", value / 255.0);
        return text;
    }

    // Writes catalog, page tree and pages; returns the page object numbers. The catalog (object 1) is left to the
    // caller.
    std::vector<int> addPages(PdfWriter& writer)
    {
        // The first two reserve calls on a fresh writer give objects 1 and 2. This matches the
        // fixed "/Root 1 0 R" and "/Pages 2 0 R" references.
        writer.reserve(); // 1: catalog
        const int pages = writer.reserve();
        std::vector<int> pageNumbers;
        std::string kids;
        for (int p = 0; p < kPageCount; ++p) {
            const Rgb& c = kRectangleColor[p];
            // The content sets the fill colour with rg, then fills one rectangle with re f, at the
            // same place on every page and in that page's colour.
            const std::string content = colour(c.red) + " " + colour(c.green) + " " + colour(c.blue) + " rg "
                + std::to_string(kRectangleX) + " " + std::to_string(kRectangleY) + " "
                + std::to_string(kRectangleWidth) + " " + std::to_string(kRectangleHeight) + " re f";
            const int contents = writer.add(stream(content));
            const int page = writer.add("<< /Type /Page /Parent " + ref(pages) + " /MediaBox [0 0 612 792] /Contents "
                                        + ref(contents) + " /Resources << >> >>");
            pageNumbers.push_back(page);
            kids += ref(page) + " ";
        }
        // The page tree is filled in last, because its Kids list needs the page numbers and each
        // page refers back to it.
        writer.set(pages, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPageCount) + " >>");
        return pageNumbers;
    }

} // namespace

std::string letterPdf(bool withOutline)
{
    PdfWriter writer;
    const std::vector<int> pages = addPages(writer);
    if (!withOutline) {
        writer.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
        return writer.write("");
    }
    // All six outline objects are reserved first because they refer to each other through Next,
    // Prev, First and Last.
    const int outlines = writer.reserve();
    const int cover = writer.reserve();
    const int chapter = writer.reserve();
    const int website = writer.reserve();
    const int sectionA = writer.reserve();
    const int sectionB = writer.reserve();
    // /Count 3 counts the three top-level entries that are visible. The two sections are hidden
    // inside the closed chapter.
    writer.set(outlines, "<< /Type /Outlines /First " + ref(cover) + " /Last " + ref(website) + " /Count 3 >>");
    writer.set(cover,
               "<< /Title (Cover) /Parent " + ref(outlines) + " /Next " + ref(chapter) + " /Dest [" + ref(pages[0])
                   + " /Fit] >>");
    writer.set(chapter,
               "<< /Title (Chapter One) /Parent " + ref(outlines) + " /Prev " + ref(cover) + " /Next " + ref(website)
                   + " /First " + ref(sectionA) + " /Last " + ref(sectionB) + " /Count -2 /Dest [" + ref(pages[1])
                   + " /Fit] >>");
    writer.set(website,
               "<< /Title (Website) /Parent " + ref(outlines) + " /Prev " + ref(chapter) + " /A << /S /URI /URI ("
                   + kWebsite + ") >> >>");
    // "Section Ä" in UTF-16BE with its byte order mark.
    writer.set(sectionA,
               "<< /Title <FEFF00530065006300740069006F006E002000C4> /Parent " + ref(chapter) + " /Next "
                   + ref(sectionB) + " /Dest [" + ref(pages[2]) + " /XYZ 0 792 0] >>");
    // This section reaches its page through a GoTo action rather than a /Dest array, so both kinds
    // of destination are covered.
    writer.set(sectionB,
               "<< /Title (Section B) /Parent " + ref(chapter) + " /Prev " + ref(sectionA) + " /A << /S /GoTo /D ["
                   + ref(pages[2]) + " /Fit] >> >>");
    writer.set(1, "<< /Type /Catalog /Pages 2 0 R /Outlines " + ref(outlines) + " /PageMode /UseOutlines >>");
    return writer.write("");
}

std::string manyPagesPdf(int pageCount, int missingContents)
{
    PdfWriter writer;
    // Object 1 is the catalog, filled in immediately, and object 2 becomes the page tree. So
    // firstPage is 3, and the first contents stream is object 3.
    writer.set(writer.reserve(), "<< /Type /Catalog /Pages 2 0 R >>");
    const int pages = writer.reserve();
    const int firstPage = pages + 1;
    std::string kids;
    for (int p = 0; p < pageCount; ++p) {
        // Contents and page alternate: page p is object firstPage + 2p + 1.
        kids += ref(firstPage + 2 * p + 1) + " ";
    }
    writer.set(pages, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageCount) + " >>");
    for (int p = 0; p < pageCount; ++p) {
        // Colours repeat every kPageCount pages, so any page count can be used.
        const Rgb& c = kRectangleColor[p % kPageCount];
        const std::string content = colour(c.red) + " " + colour(c.green) + " " + colour(c.blue) + " rg "
            + std::to_string(kRectangleX) + " " + std::to_string(kRectangleY) + " " + std::to_string(kRectangleWidth)
            + " " + std::to_string(kRectangleHeight) + " re f";
        const int contents = writer.add(stream(content));
        // The page that matches points at object 100000 instead of its own contents. That object
        // is never written, so the page loads without its content stream.
        const std::string contentsRef = p == missingContents ? ref(100000) : ref(contents);
        writer.add("<< /Type /Page /Parent " + ref(pages) + " /MediaBox [0 0 612 792] /Contents " + contentsRef
                   + " /Resources << >> >>");
    }
    return writer.write("");
}

std::string passwordProtectedPdf()
{
    PdfWriter writer;
    addPages(writer);
    writer.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // Owner and user entries that no password, the empty one included, matches.
    const int encrypt = writer.add("<< /Filter /Standard /V 1 /R 2 /Length 40 /P -4 /O <" + std::string(64, 'A')
                                   + "> /U <" + std::string(64, '5') + "> >>");
    // The standard handler takes the first /ID string as part of its key, so the trailer has to
    // carry one alongside /Encrypt.
    return writer.write("/Encrypt " + ref(encrypt)
                        + " /ID [<00112233445566778899AABBCCDDEEFF> <00112233445566778899AABBCCDDEEFF>]");
}

} // namespace testpdf
