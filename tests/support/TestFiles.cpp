#include "tests/support/TestFiles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

std::string testDataPath(const std::string& relative)
{
    return std::string(LUMIVEL_TESTDATA_DIR) + "/" + relative;
}

TempFolder::TempFolder()
{
    std::string pattern = testing::TempDir();
    if (pattern.empty() || pattern.back() != '/') {
        pattern += '/';
    }
    pattern += "lumivel-test-XXXXXX";
    std::string buffer = pattern;
    if (mkdtemp(buffer.data()) == nullptr) {
        ADD_FAILURE() << "cannot create a temporary folder from " << pattern;
        return;
    }
    m_path = buffer;
}

TempFolder::~TempFolder()
{
    if (!m_path.empty()) {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
}

std::string TempFolder::filePath(const std::string& name) const
{
    return m_path + "/" + name;
}

std::string TempFolder::copyTestBook(const std::string& relative, const std::string& asName) const
{
    const fs::path source(testDataPath(relative));
    const std::string target = filePath(asName.empty() ? source.filename().string() : asName);
    std::error_code error;
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
    if (error) {
        ADD_FAILURE() << "cannot copy " << source << " to " << target << ": " << error.message();
        return std::string();
    }
    // The shared books are read-only; the copy must be writable so the test may change or remove it.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, error);
    return target;
}

std::string TempFolder::writeFile(const std::string& name, const std::string& bytes) const
{
    const std::string target = filePath(name);
    std::error_code error;
    fs::create_directories(fs::path(target).parent_path(), error);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        ADD_FAILURE() << "cannot write " << target;
    }
    return target;
}

std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::string();
    }
    // In blocks, not a character at a time through stream iterators: the tests read whole books, and
    // character-wise reading took a quarter of a whole-book test's time under the sanitizers.
    std::string bytes;
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (!error) {
        bytes.reserve(static_cast<std::size_t>(size));
    }
    char block[65536];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        bytes.append(block, static_cast<std::size_t>(in.gcount()));
    }
    // A read that failed part way (a folder, an I/O error) is no file read: not the bytes read before it.
    if (in.bad()) {
        return std::string();
    }
    return bytes;
}

std::string billionLaughsDoctype()
{
    std::string dtd = "<!DOCTYPE html [<!ENTITY l0 \"lol\">";
    for (int level = 1; level <= 9; ++level) {
        dtd += "<!ENTITY l" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i) {
            dtd += "&l" + std::to_string(level - 1) + ";";
        }
        dtd += "\">";
    }
    return dtd + "]>";
}
