#include "qtreader/common/src/ui/GlyphRunCache.h"

#include <QPointF>
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>

namespace {

// The runs the toolkit's text layout makes of `text` on one line, moved so that the baseline starts at (0, 0).
QVector<QGlyphRun> shape(const QFont& font, const QString& text)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    QVector<QGlyphRun> runs;
    if (!line.isValid()) {
        return runs;
    }
    const qreal baseline = line.y() + line.ascent();
    for (QGlyphRun run : line.glyphRuns()) {
        QVector<QPointF> positions = run.positions();
        for (QPointF& position : positions) {
            position.ry() -= baseline;
        }
        run.setPositions(positions);
        runs.push_back(run);
    }
    return runs;
}

} // namespace

const QVector<QGlyphRun>* GlyphRunCache::runsOf(const QFont& font, const QString& text)
{
    // A soft hyphen shows nothing when a text is drawn, but the text layout shows it as a hyphen at a line's end.
    if (text.isEmpty() || text.size() > kMaxUnits || text.contains(QChar::SoftHyphen)) {
        return nullptr;
    }
    if (m_lastTable == nullptr || !(font == m_lastFont)) {
        if (m_entries >= kMaxEntries) {
            m_tables.clear();
            m_entries = 0;
        }
        m_lastTable = &m_tables[font];
        m_lastFont = font;
    }
    auto known = m_lastTable->constFind(text);
    if (known == m_lastTable->constEnd()) {
        if (m_entries >= kMaxEntries) {
            m_tables.clear();
            m_entries = 0;
            m_lastTable = &m_tables[font];
        }
        known = m_lastTable->insert(text, shape(font, text));
        ++m_entries;
    }
    return &known.value();
}
