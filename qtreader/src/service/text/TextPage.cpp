#include "qtreader/src/service/text/TextPage.h"

#include "qtreader/src/service/text/AbstractTextStressBase.h"

namespace {

void deleteLines(std::vector<QPointer<TextLine>>* lines)
{
    for (const QPointer<TextLine>& line : *lines) {
        delete line.data();
    }
    lines->clear();
}

} // namespace

TextPage::TextPage() = default;

TextPage::~TextPage()
{
    deleteLines(&lines);
}

void TextPage::clear()
{
    tableRowCount = 0;
    deleteLines(&lines);
    stresses.clear();
    startPosition.setInvalid();
    startPosition.paragraph = nullptr;
    endPosition.setInvalid();
    endPosition.paragraph = nullptr;
}

void TextPage::appendLine(std::unique_ptr<TextLine> line)
{
    if (line != nullptr) {
        lines.emplace_back(line.release());
    }
}
