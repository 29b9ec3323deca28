#ifndef READCORE_VIDIVUVO_UI_INVITEPOSTER_H
#define READCORE_VIDIVUVO_UI_INVITEPOSTER_H

#include <QString>

class QFont;
class QImage;
class User;

// The invitation poster: the background picture, the QR code of the user's registration link and three lines of
// text under the picture.
//
// With a background of W x H and a QR code of q x q, the poster is W x (H + 260), white; the background lies at
// (0, 0), the QR code at (W - q - 30, H - 40); the nick name (title font, pixel size p1) and the two further lines
// (text font, pixel size p2) start at x = 30 on the baselines H + 60, H + 60 + p1 + 30 and H + 60 + p1 + p2 + 50,
// in black. A line too wide for the room left of the QR code is drawn in a smaller size of its font (baseline
// unchanged, at least half the size) and cut off with an ellipsis when even that is too wide: no text covers the
// code. A missing QR-code file leaves its area white; a background that
// cannot be read is replaced by a white 600 x 800 area.
//
// A plain record. Thread-safety: any thread that may paint text (the interface thread).
// Ownership: the user is borrowed.
class InvitePoster
{
public:
    InvitePoster(const QString& backgroundPath, const QString& qrCodePath, User* user);

    // A new image; the caller owns it.
    QImage* makeInvitePoster(const QFont& titleFont, const QFont& textFont, const QString& secondLine,
                             const QString& thirdLine) const;

    QString backgroundPath;
    QString qrCodePath;
    User* user;
};

#endif // READCORE_VIDIVUVO_UI_INVITEPOSTER_H
