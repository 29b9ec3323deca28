/*
 * Builds EPUB archives for tests as ordered lists of (entry name, content) pairs. A list is either
 * read from a shared test book or assembled from the XML helpers here, then edited with setMember
 * and removeMember, and finally zipped by writeEpub. List order is archive order, so "mimetype"
 * stays first wherever readTestBookMembers or smallBook put it. A missing member is reported as a
 * non-fatal test failure, so the calling test keeps running.
 */
#include "tests/engine/formats/epub/EpubTestBooks.h"

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "tests/engine/foundation/zip/ZipTestArchive.h"
#include "tests/support/TestFiles.h"

// The map from referenceMembers is keyed by name, so apart from "mimetype" the result comes out
// sorted. A book without a "mimetype" entry simply yields its members in name order.
EpubMembers readTestBookMembers(const std::string& relative)
{
    const std::map<std::string, std::string> byName = referenceMembers(readWholeFile(testDataPath(relative)));
    EpubMembers members;
    // EPUB wants "mimetype" as the first archive entry, so it is taken out of name order and
    // placed ahead of the rest.
    const auto mimetype = byName.find("mimetype");
    if (mimetype != byName.end()) {
        members.emplace_back(mimetype->first, mimetype->second);
    }
    for (const auto& member : byName) {
        if (member.first != "mimetype") {
            members.emplace_back(member.first, member.second);
        }
    }
    return members;
}

std::string memberContent(const EpubMembers& members, const std::string& name)
{
    // Only the first entry with this name is seen. On a miss, ADD_FAILURE records the error
    // without stopping the test and an empty string is returned.
    const auto found = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == name; });
    if (found == members.end()) {
        ADD_FAILURE() << "no member " << name;
        return std::string();
    }
    return found->second;
}

void setMember(EpubMembers& members, const std::string& name, const std::string& content)
{
    // An existing entry keeps its archive position and only its content changes.
    const auto found = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == name; });
    if (found == members.end()) {
        members.emplace_back(name, content);
    } else {
        found->second = content;
    }
}

void removeMember(EpubMembers& members, const std::string& name)
{
    // Erases only the first matching entry. A missing name records a non-fatal failure and leaves
    // the list as it was.
    const auto found = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == name; });
    if (found == members.end()) {
        ADD_FAILURE() << "no member " << name;
        return;
    }
    members.erase(found);
}

std::string writeEpub(const TempFolder& folder, const std::string& name, const EpubMembers& members)
{
    ZipTestArchive archive;
    for (const auto& member : members) {
        // Zip method 0 stores "mimetype" uncompressed and every other entry uses method 8
        // (deflate). Entries are added in list order.
        archive.add(zipMember(member.first, member.second, member.first == "mimetype" ? 0 : 8));
    }
    return folder.writeFile(name, archive.finish());
}

std::string containerXml(const std::string& fullPath)
{
    return "<?xml version=\"1.0\"?>\n"
           "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
           "<rootfiles><rootfile full-path=\""
        + fullPath + "\" media-type=\"application/oebps-package+xml\"/></rootfiles>\n</container>\n";
}

std::string opfDocument(const std::string& metadata, const std::string& manifest, const std::string& spineAttributes,
                        const std::string& spine, const std::string& guide)
{
    // The guide element is written only when `guide` is non-empty. Empty metadata, manifest or
    // spine still give empty elements.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" unique-identifier=\"id\">\n"
           "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
        + metadata + "</metadata>\n<manifest>" + manifest + "</manifest>\n<spine" + spineAttributes + ">" + spine
        + "</spine>\n" + (guide.empty() ? std::string() : "<guide>" + guide + "</guide>\n") + "</package>\n";
}

std::string xhtmlChapter(const std::string& title, const std::vector<std::string>& paragraphs)
{
    std::string body;
    for (const std::string& paragraph : paragraphs) {
        body += "<p>" + paragraph + "</p>\n";
    }
    // The stylesheet href is relative to the chapter, so a chapter in OEBPS/Text resolves it to
    // OEBPS/Styles/book.css, the sheet smallBook adds. Title and paragraphs go in without
    // escaping.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>"
        + title
        + "</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/></head>\n<body>\n<h1>"
        + title + "</h1>\n" + body + "</body></html>\n";
}

EpubMembers smallBook(int paragraphsPerChapter)
{
    // Eight members result: mimetype, container.xml, three chapters, content.opf, toc.ncx and the
    // style sheet. With paragraphsPerChapter 2, chapter 1 gets paragraphs 0 and 1; zero or less
    // leaves each chapter with just its h1.
    EpubMembers members;
    members.emplace_back("mimetype", "application/epub+zip");
    members.emplace_back("META-INF/container.xml", containerXml("OEBPS/content.opf"));
    std::string manifest = "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
                           "<item id=\"css\" href=\"Styles/book.css\" media-type=\"text/css\"/>";
    std::string spine;
    std::string navMap;
    // Chapter n is listed under the same number in the manifest (id chN, href relative to OEBPS),
    // the spine and the NCX. Its playOrder equals n, so reading order runs 1 to 3.
    for (int chapter = 1; chapter <= 3; ++chapter) {
        const std::string n = std::to_string(chapter);
        manifest += "<item id=\"ch" + n + "\" href=\"Text/ch" + n + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"ch" + n + "\"/>";
        navMap += "<navPoint id=\"n" + n + "\" playOrder=\"" + n + "\"><navLabel><text>Chapter " + n
            + "</text></navLabel><content src=\"Text/ch" + n + ".xhtml\"/></navPoint>";
        std::vector<std::string> paragraphs;
        for (int p = 0; p < paragraphsPerChapter; ++p) {
            paragraphs.push_back("Chapter " + n + " paragraph " + std::to_string(p)
                                 + " holds enough words to fill a line or two of the page.");
        }
        members.emplace_back("OEBPS/Text/ch" + n + ".xhtml", xhtmlChapter("Chapter " + n, paragraphs));
    }
    members.emplace_back("OEBPS/content.opf",
                         opfDocument("<dc:title>Small Book</dc:title><dc:creator>A. Writer</dc:creator>"
                                     "<dc:language>en-GB</dc:language>",
                                     manifest, " toc=\"ncx\"", spine));
    members.emplace_back("OEBPS/toc.ncx",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\"><navMap>"
                             + navMap + "</navMap></ncx>\n");
    members.emplace_back("OEBPS/Styles/book.css", "p { text-indent: 1em; }\nh1 { font-size: 1.5em; }\n");
    return members;
}
