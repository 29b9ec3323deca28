#ifndef READCORE_PLATFORM_SERVER_NOTEENDPOINTS_H
#define READCORE_PLATFORM_SERVER_NOTEENDPOINTS_H

#include <cstddef>

class LumivelServer;

// The note service of the stand-in server: a user's marks (highlights, notes, bookmarks, translation marks) of a
// book, fetched and pushed with form POSTs that carry no signature. Every request names the user and the book in
// the fields "userId" and "bookId", must carry the application credentials of ServerConfig in "appID" and "appKey",
// and a session token of that very user in "token" (the credentials are the same in every client).
//
//   /reader/bookmark/fetch_new.shtml    lastUpdateTimes (decimal ms) -> the user's marks of the book whose
//                                       updateTime is later, oldest change first (deleted ones too)
//   /reader/bookmark/pushMark_new.shtml marks (a JSON array of mark objects) -> the marks as stored, in order
//
// A pushed mark is the mark with the same "id" of the user and kind when there is one, else the user's mark of the
// book with the same "startNumber" and kind (user, book, start and kind are a unique key; the kind is whether the
// mark is a page bookmark, type 1, so a bookmark and a note may start at the same word), else a new mark. The later
// change wins: a mark may carry "changeTime", the time of its change in the server's time as the device stamped it
// (a mark without one changes when it is stored). A held mark whose change time is later than the pushed one stays as
// it is, deletions included, and the answer gives it in place of the pushed mark; on a tie the push wins. A stored
// mark gets an "id" (from 1 on) and as "updateTime" the user's next change stamp: from a counter per user kept in
// the server's database (shared with books and categories), later than every earlier stamp of the user, also after a
// restart. A deleted mark (deleted 1) is kept with its flag, so that other devices learn of the deletion. The pushes
// of one user are stored one after the other.
//
// A push is stored all or none, in transactions of at most 100 marks so that a huge push never holds the database
// for other accounts: a push record (table "notePush") and the earlier state of every mark it touched
// ("notePushUndo") are kept until its last transaction. A push that fails part-way puts back the marks it changed
// (with new update times, so devices that fetched the partial state learn of it) and removes those it made; the next
// start of the server does the same for a push it did not finish. Meanwhile a fetch may see part of a push.
//
// A push body may hold up to kMaxNotePushBody (16 MiB, form-encoded) unless the caller gives another limit (tests,
// so that a small push exceeds it); a longer one is refused with HTTP 413.
//
// Replies are {"code": 200, "errMsg": "", "data": [mark, ...], "serverTime": the server's clock in ms}, where a mark is
// {"id", "type", "dataType", "userID", "bookID", "extension", "content", "color", "background", "startNumber",
// "endNumber", "deleted", "updateTime", "ext1", "ext2", "ext3", "changeTime"} (ids, numbers and times as JSON numbers;
// userID, bookID and the texts as strings). Failures keep HTTP 200 and carry {"code", "errMsg"}: 400 a field is missing
// or malformed (a mark's numbers must be whole and within 64 bits, or nothing of the push is stored), 401 wrong
// application credentials, 405 not a POST, 500 the server's database failed, 905 the token is missing, unknown or
// another user's.
//
// Table "noteMark" (id INTEGER PRIMARY KEY AUTOINCREMENT, userId, bookId, the mark's fields, updateTime; unique
// on userId, bookId, startNumber and type = 1: a file of an earlier version keeps its rows, and the latest change
// of each key where it holds several), and table "noteChange" (markId, changeTime): the change time of a mark, its
// updateTime for a mark an earlier version stored. Request bodies are never logged: they hold the application key.
inline constexpr std::size_t kMaxNotePushBody = 16u * 1024u * 1024u;
void addNoteEndpoints(LumivelServer& server, std::size_t maxPushBody = kMaxNotePushBody);

#endif // READCORE_PLATFORM_SERVER_NOTEENDPOINTS_H
