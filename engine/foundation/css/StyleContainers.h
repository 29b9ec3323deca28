#ifndef READCORE_ENGINE_FOUNDATION_CSS_STYLECONTAINERS_H
#define READCORE_ENGINE_FOUNDATION_CSS_STYLECONTAINERS_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/text/TextStyle.h"

// The containers of the CSS reader. All maps are ordered by the key's bytes, and none of them ever replaces the
// value of a key already present: fill them with emplace()/insert() (a second insertion is ignored), never with
// operator[]. Keys and values are UTF-8 texts exactly as the CSS wrote them.
// Thread-safety: plain containers; whoever owns one decides which thread uses it.

// The declarations of one rule after shorthand expansion: property name -> value text (with " !important" at
// its end when so marked). The CSS reader cascades the declarations of one property itself.
using DeclarationMap = std::map<std::string, std::string>;

// Selector key -> style. The map does not own the styles: the StyleList of the same parse does, and must live as
// long as the map is used.
using StyleMap = std::map<std::string, TextStyle*>;

// Every style one parse created, in rule order (rules with the same declarations share one); owns them.
using StyleList = std::vector<std::unique_ptr<TextStyle>>;

// Face key of an "@font-face" block (StyleSheetParser::fontFaceKey: family, bold, italic) -> its "src" descriptor
// text, whole.
using FontSourceMap = std::map<std::string, std::string>;

// Face key (as in FontSourceMap) -> font file path (an engine path, usually an archive member). A book model keeps
// one for all its style sheets.
using FontFaceMap = std::map<std::string, std::string>;

#endif // READCORE_ENGINE_FOUNDATION_CSS_STYLECONTAINERS_H
