#ifndef READCORE_QTREADER_SRC_PAGE_UI_READPOSITIONINCONFORMITYSERVICE_H
#define READCORE_QTREADER_SRC_PAGE_UI_READPOSITIONINCONFORMITYSERVICE_H

#include <functional>

#include <QObject>
#include <QString>
#include <QtGlobal>

#include "qtreader/common/src/ui/FramelessDialog.h"
#include "qtreader/src/page/ReadPositionChooser.h"

class QDialog;
struct PageStyle;

// The question asked when a book's reading position on this computer (`local`) and the one kept with the user's
// synchronised data (`cloud`) differ: a small modal frameless dialog with a local and a cloud button. Closing it
// without a button (Escape) keeps the local position.
//
// Seam: the dialog runs through the process-wide dialog runner (by default exec()), so that no test blocks.
// Thread-safety: interface thread only. Ownership: the service owns its dialog.
class ReadPositionInconformityService : public QObject
{
    Q_OBJECT
public:
    using DialogRunner = std::function<void(QDialog* dialog)>;

    ReadPositionInconformityService(qint64 cloud, qint64 local, QObject* parent = nullptr);
    Q_DISABLE_COPY(ReadPositionInconformityService)

    // Builds the dialog in `fontFamily` and the theme `ps`, runs it and returns the chosen position.
    qint64 showDialog(const QString& fontFamily, PageStyle* ps);

    // Replaces how every such dialog of the process runs; an empty runner restores exec().
    static void setDialogRunner(DialogRunner runner);
    // The reading area's position chooser over this dialog.
    static ReadPositionChooser chooser();

public slots:
    void local();
    void cloud();

private:
    qint64 m_position;
    const qint64 m_cloud;
    const qint64 m_local;
    FramelessDialog m_dialog;
};

#endif // READCORE_QTREADER_SRC_PAGE_UI_READPOSITIONINCONFORMITYSERVICE_H
