#ifndef READCORE_TESTS_SUPPORT_TESTFILES_H
#define READCORE_TESTS_SUPPORT_TESTFILES_H

#include <string>

// Helpers for tests that work on real files. Test books are never edited in place: copy them into a
// TempFolder first.

// Absolute path of a file below the shared test-book folder, e.g. testDataPath("epub/wasteland.epub").
std::string testDataPath(const std::string& relative);

// A fresh, empty folder below the test temporary directory, removed with everything in it on destruction.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's absolute path, without a trailing "/".
    const std::string& path() const { return m_path; }

    // path() + "/" + name.
    std::string filePath(const std::string& name) const;

    // Copies a shared test book (relative to the test-book folder) into this folder under its own file name,
    // or under `asName` when given, and returns the copy's absolute path. Fails the current test and returns
    // an empty string when the copy fails.
    std::string copyTestBook(const std::string& relative, const std::string& asName = std::string()) const;

    // Writes `bytes` to `name` in this folder (creating sub-folders) and returns the file's absolute path.
    std::string writeFile(const std::string& name, const std::string& bytes) const;

private:
    std::string m_path;
};

// Reads a whole file as bytes; an empty string when it cannot be read.
std::string readWholeFile(const std::string& path);

// A DOCTYPE (ending in "]>") whose entities l1 to l9 each stand for ten of the level below, l0 being "lol":
// a document using &l9; asks its parser for a billion "lol" from a kilobyte of text.
std::string billionLaughsDoctype();

#endif // READCORE_TESTS_SUPPORT_TESTFILES_H
