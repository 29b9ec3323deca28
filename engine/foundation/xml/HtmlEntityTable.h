#ifndef READCORE_ENGINE_FOUNDATION_XML_HTMLENTITYTABLE_H
#define READCORE_ENGINE_FOUNDATION_XML_HTMLENTITYTABLE_H

#include <cstddef>
#include <cstdint>
#include <string_view>

// The named character references of HTML 4 and XHTML 1.x: the 252 names of HTML 4.01 (Latin-1, symbols and
// special characters) and "apos". Each stands for one code point. Names are case-sensitive ("Eacute" is not
// "eacute").
// Thread-safety: a constant table; any thread.
class HtmlEntityTable
{
public:
    static constexpr std::size_t kEntityCount = 253;

    // The code point `name` (without "&" and ";") stands for, or 0 when it names no entity.
    static uint32_t codePoint(std::string_view name);
};

#endif // READCORE_ENGINE_FOUNDATION_XML_HTMLENTITYTABLE_H
