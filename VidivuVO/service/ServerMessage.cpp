/*
 * Maps a web service's English failure text to the interface language. The text is trimmed and
 * compared exactly with each table entry; the first match goes through tr() in context
 * ServerMessage, and anything else comes back trimmed but otherwise unchanged.
 */
#include "VidivuVO/service/ServerMessage.h"

namespace {

// The services' texts that a reader meets (accounts, categories, books).
const char* const kKnown[] = {
    QT_TRANSLATE_NOOP("ServerMessage", "wrong phone number or password"),
    QT_TRANSLATE_NOOP("ServerMessage", "login failed"),
    QT_TRANSLATE_NOOP("ServerMessage", "no account for this phone number, please register"),
    QT_TRANSLATE_NOOP("ServerMessage", "wrong or expired verification code"),
    QT_TRANSLATE_NOOP("ServerMessage", "this phone number is registered already"),
    QT_TRANSLATE_NOOP("ServerMessage", "this phone number belongs to another account"),
    QT_TRANSLATE_NOOP("ServerMessage", "phone number or nick name missing or malformed"),
    QT_TRANSLATE_NOOP("ServerMessage", "phone number missing or malformed"),
    QT_TRANSLATE_NOOP("ServerMessage", "phone number or country code missing or malformed"),
    QT_TRANSLATE_NOOP("ServerMessage", "phone number, country code or nick name missing or malformed"),
    QT_TRANSLATE_NOOP("ServerMessage", "the two passwords differ"),
    QT_TRANSLATE_NOOP("ServerMessage", "the password was not stored"),
    QT_TRANSLATE_NOOP("ServerMessage", "the text message was not sent"),
    QT_TRANSLATE_NOOP("ServerMessage", "too many failed logins, please try again later"),
    QT_TRANSLATE_NOOP("ServerMessage", "too much feedback from here, please try again later"),
    QT_TRANSLATE_NOOP("ServerMessage", "feedback or contact missing"),
    QT_TRANSLATE_NOOP("ServerMessage", "the feedback was not stored"),
    QT_TRANSLATE_NOOP("ServerMessage", "this request was sent before"),
    QT_TRANSLATE_NOOP("ServerMessage", "the request's time is too far from the server's; check the clock"),
    QT_TRANSLATE_NOOP("ServerMessage", "the WeChat login code is unknown, used or expired"),
    QT_TRANSLATE_NOOP("ServerMessage", "no such account"),
    QT_TRANSLATE_NOOP("ServerMessage", "no such book"),
    QT_TRANSLATE_NOOP("ServerMessage", "no such category"),
    QT_TRANSLATE_NOOP("ServerMessage", "the name exists under that parent"),
    QT_TRANSLATE_NOOP("ServerMessage", "categories nest at most three levels deep"),
    QT_TRANSLATE_NOOP("ServerMessage", "the category holds sub-categories or books"),
    QT_TRANSLATE_NOOP("ServerMessage", "the default category cannot be renamed"),
    QT_TRANSLATE_NOOP("ServerMessage", "the default category cannot be deleted"),
    QT_TRANSLATE_NOOP("ServerMessage", "the server could not store or read the data"),
};

} // namespace

QString ServerMessage::translated(const QString& message)
{
    // Trimming comes first, so " no such book " matches; the comparison is case-sensitive, so "No
    // such book" is returned as given.
    const QString text = message.trimmed();
    for (const char* known : kKnown) {
        if (text == QLatin1String(known)) {
            // tr() looks up the class context ServerMessage, the same context the entries were
            // marked with, and returns the English text when no translation is loaded.
            return tr(known);
        }
    }
    return text;
}
