#ifndef READCORE_TESTS_ENGINE_FORMATS_EPUB_EPUBTESTBOOKS_H
#define READCORE_TESTS_ENGINE_FORMATS_EPUB_EPUBTESTBOOKS_H

#include <string>
#include <utility>
#include <vector>

class TempFolder;

// EPUB archives for the EPUB tests: synthetic books written member by member, and real books taken apart and
// written again with a change, so that a test makes exactly the fault it needs.

// Members in archive order: (entry name, content).
using EpubMembers = std::vector<std::pair<std::string, std::string>>;

// The members of a shared test book (relative to the test-book folder), read through the archive's central
// directory, "mimetype" first and the others in name order.
EpubMembers readTestBookMembers(const std::string& relative);

// The content of member `name`; fails the current test when there is none.
std::string memberContent(const EpubMembers& members, const std::string& name);
// Replaces (or, when missing, appends) member `name`.
void setMember(EpubMembers& members, const std::string& name, const std::string& content);
// Removes member `name`; fails the current test when there is none.
void removeMember(EpubMembers& members, const std::string& name);

// Writes `members` as a zip archive (deflated, "mimetype" stored) named `name` into `folder`; returns its path.
std::string writeEpub(const TempFolder& folder, const std::string& name, const EpubMembers& members);

// A container.xml naming one rootfile.
std::string containerXml(const std::string& fullPath);

// A package document with the OPF namespace as default and the Dublin Core prefix "dc": `metadata`, `manifest`,
// `spine` and `guide` are the inner XML of those elements; `spineAttributes` is written into the spine's
// start tag (e.g. ` toc="ncx"`).
std::string opfDocument(const std::string& metadata, const std::string& manifest, const std::string& spineAttributes,
                        const std::string& spine, const std::string& guide = std::string());

// An XHTML chapter with a title and one p element per paragraph (texts inserted as they are).
std::string xhtmlChapter(const std::string& title, const std::vector<std::string>& paragraphs);

// A small three-chapter EPUB 2 book ("OEBPS/content.opf", "OEBPS/toc.ncx", chapters "OEBPS/Text/ch1.xhtml" to
// "ch3.xhtml" of `paragraphsPerChapter` paragraphs each, a style sheet "OEBPS/Styles/book.css").
EpubMembers smallBook(int paragraphsPerChapter = 5);

#endif // READCORE_TESTS_ENGINE_FORMATS_EPUB_EPUBTESTBOOKS_H
