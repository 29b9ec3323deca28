#include "engine/foundation/xhtml/XHTMLTagStyleAction.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/base/AppLogger.h"
#include "engine/foundation/base/MutexLock.h"
#include "engine/foundation/css/CSSService.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/xhtml/AbstractBookReader.h"
#include "engine/foundation/xhtml/XHTMLParser.h"

void XHTMLTagStyleAction::doAtStart(XHTMLParser& parser, const char** /*attributes*/)
{
    parser.setReadState(XHTMLParser::kReadStyle);
    parser.getStyleText().clear();
}

void XHTMLTagStyleAction::doAtEnd(XHTMLParser& parser)
{
    if (parser.getReadState() != XHTMLParser::kReadStyle) {
        return;
    }
    // A style element inside the body must not end text mode for the rest of the body.
    const int32_t nextState = parser.isInBody() ? XHTMLParser::kReadBody : XHTMLParser::kReadOutside;
    std::string text;
    text.swap(parser.getStyleText());

    auto styleMap = std::make_unique<StyleMap>();
    bool stored = false;
    try {
        // Parsed into a map of its own: the book's font-face map is only locked to take the result.
        FontFaceMap fontFaces;
        std::unique_ptr<StyleList> list;
        std::vector<std::string> imports;
        if (!text.empty()) {
            CSSService service;
            list = service.parseString(text, parser.getDocumentDirectory(), styleMap.get(), &fontFaces, &imports);
        }
        // The sheets it imports rank before it (those the book model holds: the book's sheets).
        for (const std::string& path : imports) {
            parser.addLinkedSheet(path, true);
        }
        if (list == nullptr) {
            parser.getLogger()->debug("StyleAction.AtEnd", "vector == nullptr");
            parser.setReadState(nextState);
            return;
        }
        parser.getStyleLists().push_back(std::move(list));
        stored = true;
        // A parser that only counts list items leaves the book's fonts to the one that reads the document.
        if (!parser.countsOnly()) {
            AbstractBookReader& reader = parser.getBookReader();
            BookModel* model = reader.getBookModel();
            MutexLock lock(model->getFontMutex());
            FontFaceMap& bookFontFaces = model->getFontFaceMap();
            for (const auto& face : fontFaces) {
                bookFontFaces.insert(face);
            }
            reader.loadBookFonts(bookFontFaces, model->getRegisteredFontMap());
        }
    } catch (const std::exception& e) {
        parser.getLogger()->error("XHTMLTagStyleAction", std::string("doAtEnd exception what : ") + e.what());
        if (!stored) {
            styleMap->clear(); // its styles were never kept
        }
    }
    parser.addStyleElementMap(std::move(styleMap));
    parser.setReadState(nextState);
}
