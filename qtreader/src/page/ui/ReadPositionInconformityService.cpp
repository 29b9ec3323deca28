/*
 * Asks the user which of two differing reading positions to open a book at, through a frameless
 * modal dialog built on demand. A service object is made with both positions; showDialog builds
 * the dialog in the given font and theme, runs it through the process-wide runner or exec(), and
 * returns m_position, which the two button slots set before accepting the dialog. chooser() wraps
 * that cycle in a function that builds a fresh service for each question, so no answer carries
 * over from one question to the next.
 */
#include "qtreader/src/page/ui/ReadPositionInconformityService.h"

#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "qtreader/common/src/service/PageStyle.h"
#include "qtreader/common/src/ui/SvgWidget.h"
#include "qtreader/common/src/ui/WindowCommonService.h"

namespace {

// A function-local static, so the runner exists on first use whatever the order of static
// initialisation; an empty runner makes showDialog fall back to exec().
ReadPositionInconformityService::DialogRunner& dialogRunner()
{
    static ReadPositionInconformityService::DialogRunner runner;
    return runner;
}

} // namespace

ReadPositionInconformityService::ReadPositionInconformityService(qint64 cloud, qint64 local, QObject* parent)
    : QObject(parent)
    // A dialog closed without an answer starts the book where this computer left it.
    , m_position(local)
    , m_cloud(cloud)
    , m_local(local)
{ }

// Takes effect for every later showDialog of any instance, including those made through chooser(),
// until another runner replaces it.
void ReadPositionInconformityService::setDialogRunner(DialogRunner runner)
{
    dialogRunner() = std::move(runner);
}

ReadPositionChooser ReadPositionInconformityService::chooser()
{
    // The question object lives on this lambda's stack and showDialog returns only after the
    // runner or exec() has returned, so the object outlives the dialog run. The qint64 result
    // converts to an engaged optional, so this chooser always answers with a position.
    return [](qint64 cloud, qint64 local, const QString& fontFamily, PageStyle* style) -> std::optional<qint64> {
        ReadPositionInconformityService question(cloud, local);
        return question.showDialog(fontFamily, style);
    };
}

qint64 ReadPositionInconformityService::showDialog(const QString& fontFamily, PageStyle* ps)
{
    // Without a theme the dialog falls back to fixed colours and a fixed key for the hint icon's
    // file.
    const QString textColour = ps != nullptr ? ps->dialogTextColor : QStringLiteral("#454545");
    const QString background = ps != nullptr ? ps->backgroundColor : QStringLiteral("#F8F9F9");
    const QString buttonBackground = ps != nullptr ? ps->accentColor : QStringLiteral("#85C253");
    const QString buttonText = ps != nullptr ? ps->dialogButtonTextColor : QStringLiteral("#FFFFFF");
    const QString key = ps != nullptr ? ps->key : QStringLiteral("2");

    auto* outer = new QVBoxLayout;
    outer->setContentsMargins(5, 5, 5, 5);
    outer->setSpacing(10);

    QFont font(fontFamily);
    font.setPointSize(11);

    auto* content = new QWidget;
    content->setFixedSize(300, 200);
    content->setStyleSheet(QStringLiteral("QWidget { background: %1; border-radius:5px; } ").arg(background));
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(10, 5, 10, 10);
    contentLayout->setSpacing(10);

    auto* titleRow = new QWidget(content);
    titleRow->setFixedHeight(20);
    auto* titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(5);
    auto* hint = new SvgWidget(titleRow);
    hint->setFixedSize(18, 18);
    // The icon's file name ends in the theme key, so each theme gets its own hint icon; the second
    // file is left empty.
    hint->setSvgFiles(QStringLiteral(":/newbookshelf/newbookshelf/error_hint_") + key + QStringLiteral(".svg"),
                      QString());
    auto* title = new QLabel(tr("readPosition inconformity"), titleRow);
    title->setFont(font);
    title->setStyleSheet(QStringLiteral("QLabel { color : %1; }").arg(textColour));
    titleLayout->addWidget(hint);
    titleLayout->addWidget(title);
    titleLayout->addStretch();

    auto* message = new QLabel(tr("local and cloud readPosition inconformity !!"), content);
    message->setStyleSheet(QStringLiteral("QLabel { background:transparent; color:%1; } ").arg(textColour));
    message->setAlignment(Qt::AlignCenter);
    QFont messageFont(fontFamily);
    messageFont.setPointSize(13);
    message->setFont(messageFont);
    message->setWordWrap(true);
    message->adjustSize();

    const QString buttonStyle
        = QStringLiteral(" QPushButton { background:%1; color:%2; border:0px; } ").arg(buttonBackground, buttonText);
    auto* buttons = new QWidget(content);
    auto* buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(5);
    buttonLayout->addStretch();
    // Each answer pairs a label with the slot its button calls; the loop builds the buttons in
    // this order, local first.
    const QList<QPair<QString, void (ReadPositionInconformityService::*)()>> answers
        = {{tr("LocalReaderPosition"), &ReadPositionInconformityService::local},
           {tr("CloudReaderPosition"), &ReadPositionInconformityService::cloud}};
    for (const auto& answer : answers) {
        // Example: a label 150 pixels wide gives a 170-pixel button, one 80 pixels wide gives 130.
        auto* button = new QPushButton(answer.first, buttons);
        button->setFont(font);
        // As wide as its text needs, never narrower than the design's 130 pixels.
        button->setFixedSize(qMax(130, button->fontMetrics().horizontalAdvance(answer.first) + 20), 24);
        button->setStyleSheet(buttonStyle);
        // The member-function pointer from the answer is connected directly, so the local button
        // reaches local() and the cloud button cloud().
        connect(button, &QPushButton::clicked, this, answer.second);
        buttonLayout->addWidget(button);
    }
    buttonLayout->addStretch();

    contentLayout->addWidget(titleRow);
    contentLayout->addWidget(message, 0, Qt::AlignHCenter);
    contentLayout->addWidget(buttons, 0, Qt::AlignHCenter | Qt::AlignBottom);
    outer->addWidget(content, 0, Qt::AlignCenter);

    // The dialog is made only once every widget is laid out in `outer`; the slots check
    // m_dialog.dialog for null, so they can run even where no dialog exists.
    m_dialog.create(outer, QStringLiteral(" { border-radius:5px; background: %1; } ").arg(background), nullptr, false,
                    40, false);
    WindowCommonService band(m_dialog.dialog, 200, 3, false, false, QSize(), nullptr);
    // Whatever the runner does, the result is the position last set by local() or cloud(), or the
    // local one if neither ran.
    if (dialogRunner()) {
        dialogRunner()(m_dialog.dialog);
    } else {
        m_dialog.exec();
    }
    return m_position;
}

void ReadPositionInconformityService::local()
{
    // The answer is stored before accept(), so it is in place by the time the runner or exec()
    // returns to showDialog.
    m_position = m_local;
    if (m_dialog.dialog != nullptr) {
        m_dialog.dialog->accept();
    }
}

void ReadPositionInconformityService::cloud()
{
    // Same order as local(): position first, then the dialog is accepted.
    m_position = m_cloud;
    if (m_dialog.dialog != nullptr) {
        m_dialog.dialog->accept();
    }
}
