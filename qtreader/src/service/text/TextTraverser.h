#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTTRAVERSER_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTTRAVERSER_H

#include <cstdint>

#include <QString>

class AbstractReadService;
class Position;
class TextWordElement;

// Walks the word elements of the book between two positions in reading order, paragraph by paragraph, and hands
// each word and each paragraph end to the subclass: the text of the selection is collected this way, and its
// words counted.
//
// Thread-safety: none; one walk runs under the reading core's lock (it reads the paragraph cache). Ownership: the
// reading service is borrowed and must outlive the traverser; a traverser lives for one walk.
class TextTraverser
{
public:
    explicit TextTraverser(AbstractReadService* readService);
    virtual ~TextTraverser();
    TextTraverser(const TextTraverser&) = delete;
    TextTraverser& operator=(const TextTraverser&) = delete;

    // One word element (one UTF-16 unit of text) on the way.
    virtual void visitWord(TextWordElement* word) = 0;
    virtual QString getText() = 0;
    // After the last visited word of a paragraph, when the walk spans more than one paragraph.
    virtual void onParagraphEnd() = 0;

    // Visits the word elements from `start` to `end`, both included; images, controls and style elements are
    // passed over. Within one paragraph the words only; across paragraphs every paragraph of the range, the last
    // included, is followed by onParagraphEnd(). A range may run into the following blocks: the walk goes on at
    // paragraph 0 of the next block that has paragraphs. Nothing when `end` lies before `start`. A paragraph that
    // cannot be had ends the walk; an element that cannot be had is skipped.
    void traverse(const Position& start, const Position& end);

protected:
    AbstractReadService* const readService;
};

// Collects the text of the walked words, with "\n" after each paragraph end.
class TextBuildTraverser : public TextTraverser
{
public:
    explicit TextBuildTraverser(AbstractReadService* readService);

    // Appends the word's text.
    void visitWord(TextWordElement* word) override;
    // The text collected so far.
    QString getText() override;
    // Appends "\n".
    void onParagraphEnd() override;

    QString text;
};

// Counts the walked words.
class WordCountTraverser : public TextTraverser
{
public:
    explicit WordCountTraverser(AbstractReadService* readService);

    void visitWord(TextWordElement* word) override;
    // A null text: this traverser collects none.
    QString getText() override;
    void onParagraphEnd() override;

    int32_t count = 0;
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_TEXTTRAVERSER_H
