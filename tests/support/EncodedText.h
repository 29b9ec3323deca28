#ifndef READCORE_TESTS_SUPPORT_ENCODEDTEXT_H
#define READCORE_TESTS_SUPPORT_ENCODEDTEXT_H

#include <string>

// `text` (UTF-8) in the encoding `to` (an iconv name: "GBK", "UTF-16LE", "WINDOWS-1252"...), as iconv converts it;
// fails the running test when it cannot.
std::string encodedText(const std::string& text, const char* to);

#endif // READCORE_TESTS_SUPPORT_ENCODEDTEXT_H
