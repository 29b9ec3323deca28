#ifndef READCORE_VIDIVUVO_SERVICE_FILEUISERVICE_H
#define READCORE_VIDIVUVO_SERVICE_FILEUISERVICE_H

#include <QString>

// The library's file management: copying added files into the storage folder.
//
// Stored copies are trusted for good once they exist (they are named by the digest of their content), so every
// copy is written under a temporary name in the target's folder and renamed into place only when complete; a
// failed copy leaves no target. Copies get the default permissions of new files (never execute bits), whatever
// the source's. The target's folder must exist.
// Thread-safety: stateless; any thread. Two threads storing the same content race harmlessly (the last rename
// wins with identical bytes).

// The encoding of a text file, judged from its first 2000 bytes: "UTF16BE" (bytes FE FF), "UTF16" (FF FE),
// "UTF-8" (EF BB BF; or valid UTF-8 up to the fifth line feed or the end of the examined bytes, a sequence cut
// by the end of the examined part of a longer file counting as valid), "ANSI" (any other byte sequence: the
// local multi-byte encoding, read as GB18030), or the empty text when the file cannot be opened.
QString detectTextEncoding(const QString& path);

// Stores the text file `source` at `target` as UTF-8 without byte-order mark. True at once when the target
// exists. UTF-8 is copied byte for byte (a byte-order mark dropped); "ANSI" (GB18030, bad bytes becoming
// U+FFFD), UTF-16 and UTF-16BE files are decoded and written line by line, each line trimmed of white space at
// both ends (full-width spaces included) and ended by a line feed. False when the source cannot be read or the
// target cannot be written; no target is left then.
bool copyTxtFile(const QString& target, const QString& source);

// Copies `source` to `target` unless the target exists. Returns the target, or the empty text when the copy
// failed (no target is left then).
QString copyFileIfMissing(const QString& source, const QString& target);

#endif // READCORE_VIDIVUVO_SERVICE_FILEUISERVICE_H
