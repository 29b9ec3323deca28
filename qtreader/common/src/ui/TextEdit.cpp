/*
 * A text edit that adds nothing to QTextEdit beyond taking its parent.
 */
#include "qtreader/common/src/ui/TextEdit.h"

TextEdit::TextEdit(QWidget* parent)
    : QTextEdit(parent)
{ }
