/*
 * Tests how Stress marks turn into the note service's JSON mark records and back. stressToMarkJson
 * writes one mark as fixed-layout text, and makeMarksJson joins marks into an array.
 * parseCloudStress and parseCloudMarks read reply objects into marks, copyOfStress duplicates a
 * mark, and takeServiceState merges a winning reply into a local record. Every test starts from
 * the same base mark given by underline() and changes only the fields it checks. Most checks parse
 * the written text back with QJsonDocument, so they do not depend on spacing.
 */
#include "qtreader/src/service/bookservice/NoteMarks.h"

#include <memory>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "tests/qtreader/service/bookservice/HighlightTable.h"

namespace {

// The base mark: user "7", book "42", positions 300000700003 to 300000700005, type 2, content "x",
// background "3" and catalogId 0; the exact-layout test expects that catalogId 0 to appear as ext1
// "0".
std::unique_ptr<Stress> underline()
{
    // The caller owns the returned mark; tests change its fields freely because each call builds a
    // new one.
    std::unique_ptr<Stress> stress = makeStress("7", "42", 300000700003LL, 300000700005LL, 2, "x");
    stress->background = "3";
    stress->catalogId = 0;
    return stress;
}

TEST(NoteMarksTest, WritesAMarkInTheServicesExactLayout)
{
    // The whole text is pinned, including the uneven ", " spacing before "background" and the
    // fields left at their defaults (id -1, dataType 1, deleted 0), so any change to the writer's
    // layout fails here.
    EXPECT_EQ(stressToMarkJson(*underline()),
              QStringLiteral(R"({"id" : -1,"content" : "x","extension" : "","startNumber" : 300000700003,)"
                             R"("endNumber" : 300000700005,"type" : 2,"dataType" : 1,"color" : "", )"
                             R"("background" : "3", "deleted" : 0, "ext1" : "0","ext2" : "","ext3" : ""})"));
}

TEST(NoteMarksTest, Ext1CarriesTheContentsEntryOrElseItsOwnText)
{
    // A catalogId of 0 or more is sent as its decimal text even when the mark has an ext1 of its
    // own; a negative one sends the mark's own ext1, including an empty one.
    const struct
    {
        int32_t catalogId;
        const char* ext1;
        const char* sent;
    } cases[] = {{0, "own", "0"}, {12, "own", "12"}, {-1, "own", "own"}, {-1, "", ""}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.catalogId);
        std::unique_ptr<Stress> stress = underline();
        stress->catalogId = test.catalogId;
        stress->ext1 = QString::fromLatin1(test.ext1);
        // Parsing the written text back checks only the value of "ext1", whatever the layout
        // around it.
        const QJsonObject sent = QJsonDocument::fromJson(stressToMarkJson(*stress).toUtf8()).object();
        EXPECT_EQ(sent.value(QStringLiteral("ext1")).toString(), QString::fromLatin1(test.sent));
    }
}

TEST(NoteMarksTest, TextsAreEscapedSoTheArrayStaysValid)
{
    std::unique_ptr<Stress> first = underline();
    // Quotes, a newline, a tab and a backslash must come out as JSON escapes; the apostrophe needs
    // none.
    first->commentcontent = "say \"hi\"\nand\tgo \\ it's";
    // UTF-8 CJK text and the control byte 0x01 must also leave the array parseable.
    first->content = "汉字 \x01";
    std::unique_ptr<Stress> second = underline();
    // An id above 2^32 checks that the 64-bit id is written whole; it is read back as a double,
    // which holds it exactly because it is below 2^53.
    second->stressId = 8589934597LL;
    second->ext2 = QStringLiteral("http://sound/a.mp3");
    // The Stress behind `dead` is deleted when `gone` leaves its scope, so the QPointer is null by
    // the time it is passed; the expected array shows makeMarksJson leaves it out with no extra
    // comma.
    QPointer<Stress> dead;
    {
        std::unique_ptr<Stress> gone = underline();
        dead = gone.get();
    }

    // No marks give the two-character array "[]".
    EXPECT_EQ(makeMarksJson({}), QStringLiteral("[]"));
    const QString json = makeMarksJson({first.get(), dead, second.get()});
    EXPECT_EQ(json,
              QLatin1Char('[') + stressToMarkJson(*first) + QLatin1Char(',') + stressToMarkJson(*second)
                  + QLatin1Char(']'));
    // The escapes appear in the raw text as backslash sequences.
    EXPECT_TRUE(json.contains(QStringLiteral(R"(say \"hi\"\nand\tgo \\ it's)")));

    QJsonParseError error;
    const QJsonArray marks = QJsonDocument::fromJson(json.toUtf8(), &error).array();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks[0].toObject().value(QStringLiteral("extension")).toString().toStdString(), first->commentcontent);
    EXPECT_EQ(marks[0].toObject().value(QStringLiteral("content")).toString().toStdString(), first->content);
    EXPECT_EQ(marks[1].toObject().value(QStringLiteral("id")).toDouble(), 8589934597.0);
    EXPECT_EQ(marks[1].toObject().value(QStringLiteral("ext2")).toString(), second->ext2);
}

// A mark of a reply, read from JSON text; owned by the caller.
std::unique_ptr<Stress> received(const char* json)
{
    return std::unique_ptr<Stress>(parseCloudStress(QJsonDocument::fromJson(json).object()).data());
}

TEST(NoteMarksTest, ReadsTheMarksOfAReply)
{
    // The reply's keys map onto differently named fields: "extension" to commentcontent,
    // "updateTime" to times, "ext1" (as a number) to catalogId, and "userID" and "bookID" to the
    // ids.
    const std::unique_ptr<Stress> full = received(
        R"({"id": 12, "type": 5, "dataType": 1, "userID": "7", "bookID": "42", "extension": "note", "content": "x",)"
        R"( "color": "#fff", "background": "2", "startNumber": 300000700003, "endNumber": 300000700005,)"
        R"( "deleted": 1, "updateTime": 1700000000123, "ext1": "5", "ext2": "d", "ext3": "s"})");
    EXPECT_EQ(full->stressId, 12);
    EXPECT_EQ(full->stressType, 5);
    EXPECT_EQ(full->userId, "7");
    EXPECT_EQ(full->bookId, "42");
    EXPECT_EQ(full->commentcontent, "note");
    EXPECT_EQ(full->color, "#fff");
    EXPECT_EQ(full->background, "2");
    EXPECT_EQ(full->getStartNumber(), 300000700003LL);
    EXPECT_EQ(full->endPosition.getCurrentNumber(), 300000700005LL);
    EXPECT_EQ(full->deleted, 1);
    EXPECT_EQ(full->times, 1700000000123LL);
    EXPECT_EQ(full->catalogId, 5) << "the contents entry comes back in ext1";
    EXPECT_EQ(full->ext2, QStringLiteral("d"));
    EXPECT_TRUE(full->destSoundUrl.isEmpty()) << "only a translation mark restores its pronunciations";

    // Each case pins one conversion rule. A numeric text is converted. A missing key gives 0
    // rather than the defaults. A JSON null keeps the defaults (id -1, dataType 1, catalogId -1).
    // Any other text gives 0. A number outside the 64-bit range, such as 1e19 or 9.3e18 (both
    // above about 9.22e18), also gives 0. The out-of-range "changeTime" leaves times at 0.
    const struct
    {
        const char* name;
        const char* json;
        int64_t id;
        int32_t dataType;
        int32_t catalogId;
        int64_t start;
        int64_t times;
    } cases[] = {
        {"numeric texts convert", R"({"id": "12", "startNumber": "300000700003", "updateTime": "99", "ext1": "5"})", 12,
         0, 5, 300000700003LL, 99},
        {"missing keys read as 0", R"({})", 0, 0, 0, 0, 0},
        {"nulls keep the defaults", R"({"id": null, "dataType": null, "ext1": null, "updateTime": null})", -1, 1, -1, 0,
         0},
        {"other texts give 0", R"({"ext1": "chapter", "dataType": 1})", 0, 1, 0, 0, 0},
        {"numbers beyond 64 bits give 0 as other malformed values do",
         R"({"id": 1e19, "dataType": 1, "ext1": 9.3e18, "startNumber": -1e300, "changeTime": 1.8e19})", 0, 1, 0, 0, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::unique_ptr<Stress> mark = received(test.json);
        EXPECT_EQ(mark->stressId, test.id);
        EXPECT_EQ(mark->dataType, test.dataType);
        EXPECT_EQ(mark->catalogId, test.catalogId);
        EXPECT_EQ(mark->getStartNumber(), test.start);
        EXPECT_EQ(mark->times, test.times);
    }

    // Type 6 is the translation mark: its ext2 becomes destSoundUrl and its ext3 the source sound
    // URL.
    const std::unique_ptr<Stress> translation
        = received(R"({"type": 6, "content": "word", "ext2": "http://d.mp3", "ext3": "http://s.mp3"})");
    EXPECT_EQ(translation->destSoundUrl, QStringLiteral("http://d.mp3"));
    EXPECT_EQ(translation->getSourceSoundUrl(), QStringLiteral("http://s.mp3"));
}

// A reply's marks: what is no mark is left out, and a start named twice gives one record, the later one.
TEST(NoteMarksTest, AReplysMarksKeepTheLaterStateOfAStartNamedTwice)
{
    const auto mark = [](qint64 start, int type, const char* note, qint64 times) {
        return QJsonObject {{"type", type}, {"startNumber", start}, {"extension", note}, {"updateTime", times}};
    };
    // The bare 7 is not an object and the type -1 entry is a selection, so both are dropped. Start
    // 10 appears with times 300 and then 100, and the one with 300 is kept even though it comes
    // first. Start 30 appears twice with equal times 50, and the one later in the array ("b
    // again") is kept.
    const QJsonArray reply {mark(10, 2, "a newer", 300),    QJsonValue(7),
                            mark(20, -1, "selection", 900), mark(30, 3, "b", 50),
                            mark(10, 2, "a older", 100),    mark(30, 3, "b again", 50)};
    const std::vector<std::unique_ptr<Stress>> marks = parseCloudMarks(reply);
    QStringList seen;
    for (const std::unique_ptr<Stress>& stress : marks) {
        seen.append(QStringLiteral("%1|%2|%3")
                        .arg(stress->getStartNumber())
                        .arg(QString::fromStdString(stress->commentcontent))
                        .arg(stress->times));
    }
    EXPECT_EQ(seen, (QStringList {"10|a newer|300", "30|b again|50"}));
    EXPECT_TRUE(parseCloudMarks(QJsonArray()).empty());
}

TEST(NoteMarksTest, ACopyHasEveryField)
{
    std::unique_ptr<Stress> original = underline();
    original->stressId = 5;
    original->commentcontent = "n";
    original->times = 77;
    original->upload = 1;
    original->allMindNodeNotePos = QStringLiteral("1");
    original->setDestSoundUrl(QStringLiteral("d"));
    const std::unique_ptr<Stress> copy = copyOfStress(*original);
    // Equal JSON texts cover the service's fields. The checks after it cover fields the JSON does
    // not carry: user, book, times, upload, allMindNodeNotePos and destSoundUrl.
    EXPECT_EQ(stressToMarkJson(*copy), stressToMarkJson(*original));
    EXPECT_EQ(copy->userId, "7");
    EXPECT_EQ(copy->bookId, "42");
    EXPECT_EQ(copy->times, 77);
    EXPECT_EQ(copy->upload, 1);
    EXPECT_EQ(copy->allMindNodeNotePos, QStringLiteral("1"));
    EXPECT_EQ(copy->destSoundUrl, QStringLiteral("d"));
}

// A mark of a reply that wins gives the local record every field the note service carries; what only this device
// keeps stays, and an id or contents entry of 0 or less does not replace a known one.
TEST(NoteMarksTest, TakingTheServicesStateKeepsWhatOnlyThisDeviceKnows)
{
    std::unique_ptr<Stress> local = underline();
    local->stressId = 5;
    local->catalogId = 3;
    local->ext1 = QStringLiteral("mine");
    local->allMindNodeNotePos = QStringLiteral("1");
    local->upload = 0;
    local->deleted = 0;
    // The answer has id 0 and ext1 "0" (a contents entry of 0), another user and book, start 1,
    // deleted 1, and both updateTime 20 and changeTime 900, so each field the merge must refuse or
    // prefer is present.
    const std::unique_ptr<Stress> answer = received(
        R"({"id": 0, "type": 6, "dataType": 2, "userID": "8", "bookID": "43", "extension": "their note",)"
        R"( "content": "word", "color": "#abc", "background": "4", "startNumber": 1, "endNumber": 300000700009,)"
        R"( "deleted": 1, "updateTime": 20, "changeTime": 900, "ext1": "0", "ext2": "http://d.mp3", "ext3": "s"})");
    takeServiceState(local.get(), *answer);
    EXPECT_EQ(QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                  .arg(local->stressType)
                  .arg(local->dataType)
                  .arg(QString::fromStdString(local->content), QString::fromStdString(local->commentcontent),
                       QString::fromStdString(local->color), QString::fromStdString(local->background))
                  .arg(local->endPosition.getCurrentNumber())
                  .arg(local->ext2, local->destSoundUrl),
              QStringLiteral("6|2|word|their note|#abc|4|300000700009|http://d.mp3|http://d.mp3"));
    // times takes changeTime 900, not updateTime 20.
    EXPECT_EQ(local->times, 900);
    EXPECT_EQ(local->stressId, 5) << "an answer without an id keeps the known one";
    EXPECT_EQ(local->catalogId, 3) << "an answer without a contents entry keeps the known one";
    EXPECT_EQ(local->userId, "7");
    EXPECT_EQ(local->bookId, "42");
    // The start, the ext1, the node position, upload and deleted all stay local, even though the
    // answer says deleted 1.
    EXPECT_NE(local->getStartNumber(), 1);
    EXPECT_EQ(local->ext1, QStringLiteral("mine"));
    EXPECT_EQ(local->allMindNodeNotePos, QStringLiteral("1"));
    EXPECT_EQ(local->upload, 0);
    EXPECT_EQ(local->deleted, 0);
}

} // namespace
