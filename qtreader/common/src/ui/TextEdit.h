#ifndef READCORE_QTREADER_COMMON_SRC_UI_TEXTEDIT_H
#define READCORE_QTREADER_COMMON_SRC_UI_TEXTEDIT_H

#include <QTextEdit>

// A plain text edit. Interface thread only.
class TextEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit TextEdit(QWidget* parent = nullptr);
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_TEXTEDIT_H
