#ifndef READCORE_ENGINE_FOUNDATION_CSS_STYLECONTAINERS_H
#define READCORE_ENGINE_FOUNDATION_CSS_STYLECONTAINERS_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/text/TextStyle.h"

// The containers of the CSS reader. All maps are ordered by the key's bytes, and none of them ever replaces the
// value of a key already present: fill them with emplace()/insert() (a second insertion is ignored), never with
// operator[]. Keys and values are UTF-8 texts exactly as the CSS wrote them.
// Thread-safety: plain containers; whoever owns one decides which thread uses it.

// The declarations of one rule after shorthand expansion: property name -> value text (with " !important" at
// its end when so marked). The CSS reader cascades the declarations of one property itself.
using DeclarationMap = std::map<std::string, std::string>;

// The style a style sheet files under one selector key, and where the key's rule stands in the sheet: the rules
// of a sheet are numbered 1, 2, ... in their order (0 for a style filed otherwise), and a key several rules name
// takes the number of the last of them. Of two rules of equal specificity matching one element, the one standing
// later wins; the number tells which. Reads as the style pointer it holds.
struct StyleRule
{
    StyleRule() = default;
    StyleRule(TextStyle* ruleStyle, int32_t rulePosition = 0) : style(ruleStyle), position(rulePosition) { }
    operator TextStyle*() const { return style; }
    TextStyle* operator->() const { return style; }

    TextStyle* style = nullptr;
    int32_t position = 0;
    // When several rules name the key (at most kMaxRulesKept of them): the style of each rule alone with its
    // number, the last rule first, so that the cascade ranks each rule at its own place. Empty otherwise, and
    // `style`, all of them cascaded, stands for the key.
    static constexpr std::size_t kMaxRulesKept = 16;
    std::vector<std::pair<const TextStyle*, int32_t>> rules;
};

// Selector key -> style. The map does not own the styles: the StyleList of the same parse does, and must live as
// long as the map is used.
using StyleMap = std::map<std::string, StyleRule>;

// Every style one parse created, in rule order (rules with the same declarations share one); owns them.
using StyleList = std::vector<std::unique_ptr<TextStyle>>;

// Face key of an "@font-face" block (StyleSheetParser::fontFaceKey: family, bold, italic) -> its "src" descriptor
// text, whole.
using FontSourceMap = std::map<std::string, std::string>;

// Face key (as in FontSourceMap) -> font file path (an engine path, usually an archive member). A book model keeps
// one for all its style sheets.
using FontFaceMap = std::map<std::string, std::string>;

#endif // READCORE_ENGINE_FOUNDATION_CSS_STYLECONTAINERS_H
