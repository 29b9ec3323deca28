#ifndef READCORE_QTREADER_COMMON_SRC_UI_SEACHUISERVICE_H
#define READCORE_QTREADER_COMMON_SRC_UI_SEACHUISERVICE_H

#include <functional>

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

class QAction;
class QMouseEvent;

// Builds the shelf's search box: a line edit with a trailing clear icon that shows while there is text. The
// return key starts a search; the clear icon, and deleting the last character, cancel it. The search and cancel
// actions are slots of the owner, the service's parent object.
//
// Thread-safety: interface thread only.
// Ownership: the line edit goes to the caller, which places and owns it; the two actions are its children.
class SeachUIService : public QObject
{
    Q_OBJECT
public:
    explicit SeachUIService(QObject* parent);

    // The search box; `size` is not used. `seachSlot` runs on the return key, `cancelSlot` on the clear icon
    // and on cancelSeach(). Both run with the owner as context: nothing runs once the owner is gone.
    QWidget* createSeachLineEdit(const QSize& size, const QString& placeholder, std::function<void()> seachSlot,
                                 std::function<void()> cancelSlot);

    // The same with two slots of the owner; the owner must be an `Owner`.
    template<typename Owner>
    QWidget* createSeachLineEdit(const QSize& size, const QString& placeholder, void (Owner::*seachSlot)(),
                                 void (Owner::*cancelSlot)())
    {
        auto* target = dynamic_cast<Owner*>(owner);
        return createSeachLineEdit(
            size, placeholder,
            [target, seachSlot]() {
                if (target != nullptr) {
                    (target->*seachSlot)();
                }
            },
            [target, cancelSlot]() {
                if (target != nullptr) {
                    (target->*cancelSlot)();
                }
            });
    }

    // The clear icon of the box built last (for its owner's use); null before.
    QAction* clearActionOfBox() const { return clearAction; }

signals:
    void cancelSeach();

public slots:
    // A non-empty text shows the clear icon; an empty text hides it and emits cancelSeach().
    void seachLineEditTextChanged(const QString& text);
    // Does nothing.
    void seachInputMousePressIn(QMouseEvent* event);

private:
    QObject* owner;
    QPointer<QAction> clearAction;
    QPointer<QAction> searchAction;
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_SEACHUISERVICE_H
