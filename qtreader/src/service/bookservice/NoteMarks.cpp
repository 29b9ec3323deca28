/*
 * Converts marks between Stress records and the note service's JSON. Pushes are written as text by
 * hand, field by field; replies are read from parsed objects through lenient converters that turn
 * malformed numbers into 0. parseCloudMarks builds on parseCloudStress and collapses marks that
 * share a start and kind into the one with the later change time. takeServiceState copies only the
 * fields the service carries, so a local mark can adopt a winning reply and keep its device-only
 * state.
 */
#include "qtreader/src/service/bookservice/NoteMarks.h"

#include <cmath>
#include <cstdint>

#include <QHash>
#include <QJsonValue>

#include "qtreader/common/src/service/JsonService.h"

namespace {

constexpr int32_t kTranslateMark = 6;

QString quoted(const QString& text)
{
    // Escapes only the contents; the quotes are added here, so the result is a complete JSON
    // string literal.
    return QLatin1Char('"') + JsonService::escapeJsonText(text) + QLatin1Char('"');
}

QString quoted(const std::string& text)
{
    return quoted(QString::fromStdString(text));
}

QString member(const char* key, const QString& value)
{
    // Yields `"key" : value`; the value must already be valid JSON, either a number or a text
    // passed through quoted.
    return QLatin1Char('"') + QLatin1String(key) + QStringLiteral("\" : ") + value;
}

// A whole number of a reply: a JSON number, or a numeric text. A number beyond 64 bits is malformed like a text that
// is no number: 0.
int64_t toInt64(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        // -2^63 and 2^63 are exact doubles: every double in [-2^63, 2^63) converts, no other.
        constexpr double kLimit = 9223372036854775808.0;
        // The cast truncates toward zero, so 1.9 gives 1 and -1.9 gives -1. NaN, infinities and
        // out-of-range values give 0, where a plain cast would be undefined.
        return std::isfinite(number) && number >= -kLimit && number < kLimit ? static_cast<int64_t>(number) : 0;
    }
    if (value.isString()) {
        // QString::toLongLong yields 0 when the text is not a whole number, so " 42 " gives 42 and
        // "4x" gives 0.
        return value.toString().trimmed().toLongLong();
    }
    return 0;
}

int32_t toInt32(const QJsonValue& value)
{
    return static_cast<int32_t>(toInt64(value));
}

// A text of a reply; a number is taken as its decimal text.
QString toText(const QJsonValue& value)
{
    if (value.isDouble()) {
        // Goes through toInt64, so 3.0 gives "3" and 2.5 gives "2".
        return QString::number(toInt64(value));
    }
    return value.toString();
}

} // namespace

QString makeMarksJson(const QList<QPointer<Stress>>& list)
{
    QStringList marks;
    for (const QPointer<Stress>& stress : list) {
        // A QPointer becomes null once its Stress is deleted; such marks are skipped rather than
        // written.
        if (!stress.isNull()) {
            marks.append(stressToMarkJson(*stress));
        }
    }
    return QLatin1Char('[') + marks.join(QLatin1Char(',')) + QLatin1Char(']');
}

QString stressToMarkJson(const Stress& stress)
{
    // Example: catalogId 12 writes "12", while catalogId -1 writes whatever ext1 holds.
    const QString ext1 = stress.catalogId >= 0 ? QString::number(stress.catalogId) : stress.ext1;
    QString json = QStringLiteral("{");
    json += member("id", QString::number(stress.stressId)) + QLatin1Char(',');
    json += member("content", quoted(stress.content)) + QLatin1Char(',');
    json += member("extension", quoted(stress.commentcontent)) + QLatin1Char(',');
    json += member("startNumber", QString::number(stress.getStartNumber())) + QLatin1Char(',');
    json += member("endNumber", QString::number(stress.endPosition.getCurrentNumber())) + QLatin1Char(',');
    json += member("type", QString::number(stress.stressType)) + QLatin1Char(',');
    json += member("dataType", QString::number(stress.dataType)) + QLatin1Char(',');
    json += member("color", quoted(stress.color)) + QStringLiteral(", ");
    json += member("background", quoted(stress.background)) + QStringLiteral(", ");
    json += member("deleted", QString::number(stress.deleted)) + QStringLiteral(", ");
    json += member("ext1", quoted(ext1)) + QLatin1Char(',');
    json += member("ext2", quoted(stress.ext2)) + QLatin1Char(',');
    json += member("ext3", quoted(stress.ext3));
    // A mark without a change time leaves the key out instead of sending 0.
    if (stress.times > 0) {
        // The time of the change: the note service keeps the later change of a mark, whichever push comes last.
        json += QLatin1Char(',') + member("changeTime", QString::number(stress.times));
    }
    json += QLatin1Char('}');
    return json;
}

QPointer<Stress> parseCloudStress(const QJsonObject& mark)
{
    auto* stress = new Stress();
    // A null leaves the default; a missing key reads as 0 or the empty text.
    const auto read = [&mark](const char* key, auto apply) {
        const QJsonValue value = mark.value(QLatin1String(key));
        // A missing key gives an undefined value, which is not null, so apply still runs and the
        // converters turn it into 0 or the empty text.
        if (!value.isNull()) {
            apply(value);
        }
    };
    read("id", [&](const QJsonValue& v) { stress->stressId = toInt64(v); });
    read("type", [&](const QJsonValue& v) { stress->stressType = toInt32(v); });
    read("dataType", [&](const QJsonValue& v) { stress->dataType = toInt32(v); });
    read("userID", [&](const QJsonValue& v) { stress->userId = toText(v).toStdString(); });
    read("bookID", [&](const QJsonValue& v) { stress->bookId = toText(v).toStdString(); });
    read("extension", [&](const QJsonValue& v) { stress->commentcontent = toText(v).toStdString(); });
    read("content", [&](const QJsonValue& v) { stress->content = toText(v).toStdString(); });
    read("color", [&](const QJsonValue& v) { stress->color = toText(v).toStdString(); });
    read("background", [&](const QJsonValue& v) { stress->background = toText(v).toStdString(); });
    read("startNumber", [&](const QJsonValue& v) { stress->setStartNumber(toInt64(v)); });
    read("endNumber", [&](const QJsonValue& v) { stress->setEndNumber(toInt64(v)); });
    read("deleted", [&](const QJsonValue& v) { stress->deleted = toInt32(v); });
    read("updateTime", [&](const QJsonValue& v) { stress->updateTime = toInt64(v); });
    // The update time is the fallback; it is replaced below only when the reply names a change
    // time.
    stress->times = stress->updateTime;
    // The time of the mark's change; a service that keeps none changed it when it stored it.
    if (mark.contains(QLatin1String("changeTime"))) {
        read("changeTime", [&](const QJsonValue& v) { stress->times = toInt64(v); });
    }
    // ext1 is read into catalogId, the reverse of stressToMarkJson writing catalogId as ext1; a
    // non-numeric text gives 0.
    read("ext1", [&](const QJsonValue& v) { stress->catalogId = toInt32(v); });
    read("ext2", [&](const QJsonValue& v) { stress->ext2 = toText(v); });
    read("ext3", [&](const QJsonValue& v) { stress->ext3 = toText(v); });
    // Runs last because it reads ext2 and ext3, which must already be set.
    if (stress->stressType == kTranslateMark) {
        stress->restoreSoundUrls();
    }
    return QPointer<Stress>(stress);
}

std::unique_ptr<Stress> copyOfStress(const Stress& stress)
{
    // Copies field by field, with positions going through setPosition. The copy is created here
    // without a parent, so it belongs to the calling thread.
    auto copy = std::make_unique<Stress>();
    copy->stressId = stress.stressId;
    copy->stressType = stress.stressType;
    copy->dataType = stress.dataType;
    copy->userId = stress.userId;
    copy->bookId = stress.bookId;
    copy->catalogId = stress.catalogId;
    copy->content = stress.content;
    copy->commentcontent = stress.commentcontent;
    copy->color = stress.color;
    copy->background = stress.background;
    copy->destSoundUrl = stress.destSoundUrl;
    copy->sourceSoundUrl = stress.sourceSoundUrl;
    copy->startPosition.setPosition(stress.startPosition);
    copy->endPosition.setPosition(stress.endPosition);
    copy->allMindNodeNotePos = stress.allMindNodeNotePos;
    copy->chapterMindNodePos = stress.chapterMindNodePos;
    copy->upload = stress.upload;
    copy->deleted = stress.deleted;
    copy->times = stress.times;
    copy->updateTime = stress.updateTime;
    copy->ext1 = stress.ext1;
    copy->ext2 = stress.ext2;
    copy->ext3 = stress.ext3;
    return copy;
}

void takeServiceState(Stress* local, const Stress& received)
{
    // An id of 0 or less in the reply keeps the local id, so a reply without an id does not erase
    // it.
    if (received.stressId > 0) {
        local->stressId = received.stressId;
    }
    local->stressType = received.stressType;
    local->dataType = received.dataType;
    if (received.catalogId > 0) {
        local->catalogId = received.catalogId;
    }
    local->content = received.content;
    local->commentcontent = received.commentcontent;
    local->color = received.color;
    local->background = received.background;
    // Only the end is taken: the start is part of the mark's key on this device and stays.
    local->endPosition.setPosition(received.endPosition);
    local->ext2 = received.ext2;
    local->ext3 = received.ext3;
    local->destSoundUrl = received.destSoundUrl;
    local->sourceSoundUrl = received.sourceSoundUrl;
    local->times = received.times;
}

std::vector<std::unique_ptr<Stress>> parseCloudMarks(const QJsonArray& marks)
{
    constexpr int32_t kNoType = -1;
    std::vector<std::unique_ptr<Stress>> parsed;
    QHash<QPair<qint64, bool>, size_t> firstOfKey; // index in `parsed` of each start and kind (bookmark or not)
    for (const QJsonValue& value : marks) {
        if (!value.isObject()) {
            continue;
        }
        // The unique_ptr takes ownership of the new record, so a mark skipped below is freed when
        // it goes out of scope.
        std::unique_ptr<Stress> mark(parseCloudStress(value.toObject()).data());
        if (mark->stressType == kNoType) {
            continue;
        }
        const QPair<qint64, bool> key(mark->getStartNumber(), mark->isBookMark());
        const auto seen = firstOfKey.constFind(key);
        if (seen == firstOfKey.constEnd()) {
            // Records the index the record gets, so a later duplicate can replace it in place
            // while the order of first appearance is kept.
            firstOfKey.insert(key, parsed.size());
            parsed.push_back(std::move(mark));
        } else if (mark->times >= parsed[*seen]->times) {
            parsed[*seen] = std::move(mark);
        }
    }
    return parsed;
}
