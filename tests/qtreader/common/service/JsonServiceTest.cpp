/*
 * Tests JsonService. parse accepts a top-level object or array and refuses empty input, non-JSON
 * input, truncated input and "null". The typed getters give a value only when its JSON type fits,
 * and otherwise give a default: -1 for getInt, false, an empty string, or an empty object. After a
 * top-level array, every getter returns its default. toJsonString writes the indented form.
 */
#include "qtreader/common/src/service/JsonService.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

// A reply with one key of each JSON kind, ten keys in all, which is the count expected from
// object().size().
const char* const kReply = R"({"statusCode":900,"msg":"ok","flag":true,"text":"12","half":2.5,"big":1e12,)"
                           R"("neg":-7,"data":{"uid":42},"list":[1,2],"nothing":null})";

TEST(JsonServiceTest, ParseAcceptsObjectsAndArraysAndRefusesEverythingElse)
{
    const struct
    {
        const char* bytes;
        bool parsed;
    } cases[] = {
        {kReply, true}, {"[]", true}, {"", false}, {"<html></html>", false}, {"{\"a\":", false}, {"null", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        JsonService json;
        EXPECT_EQ(json.parse(QByteArray(c.bytes)), c.parsed);
    }
}

TEST(JsonServiceTest, TypedGettersGiveTheValueOnlyWhenTheTypeMatches)
{
    JsonService json;
    ASSERT_TRUE(json.parse(QByteArray(kReply)));
    // Each row gives, for one key, the result of every typed getter. getInt gives -1 when the
    // value is not a number, but 0 when it is a number that does not fit a whole int.
    const struct
    {
        const char* key;
        int asInt;
        bool asBool;
        QString asString;
        bool isObject;
    } cases[] = {
        {"statusCode", 900, false, QString(), false},
        {"msg", -1, false, QStringLiteral("ok"), false},
        {"flag", -1, true, QString(), false},
        {"text", -1, false, QStringLiteral("12"), false}, // a numeric text is not a number
        {"half", 0, false, QString(), false}, // a fraction gives 0
        {"big", 0, false, QString(), false}, // beyond int range gives 0 as well
        {"neg", -7, false, QString(), false},
        {"data", -1, false, QString(), true},
        {"list", -1, false, QString(), false},
        {"nothing", -1, false, QString(), false},
        {"absent", -1, false, QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        // "half" (2.5) and "big" (1e12) are numbers, so they give 0 rather than the -1 that
        // non-numbers give.
        EXPECT_EQ(json.getInt(key), c.asInt);
        EXPECT_EQ(json.getBool(key), c.asBool);
        EXPECT_EQ(json.getString(key), c.asString);
        EXPECT_EQ(json.isObject(key), c.isObject);
    }
    EXPECT_EQ(json.getObject(QStringLiteral("data")).value(QStringLiteral("uid")).toInt(), 42);
    // A key holding a non-object, here a string, gives an empty object rather than failing.
    EXPECT_TRUE(json.getObject(QStringLiteral("msg")).isEmpty());
    EXPECT_TRUE(json.getValue(QStringLiteral("absent")).isUndefined());
    EXPECT_EQ(json.getValue(QStringLiteral("list")).toArray().size(), 2);
    EXPECT_EQ(json.object().size(), 10);
}

TEST(JsonServiceTest, ATopLevelArrayLeavesEveryGetterAtItsDefault)
{
    JsonService json;
    ASSERT_TRUE(json.parse(QByteArray("[]")));
    EXPECT_EQ(json.getInt(QStringLiteral("a")), -1);
    EXPECT_FALSE(json.getBool(QStringLiteral("a")));
    EXPECT_TRUE(json.getString(QStringLiteral("a")).isEmpty());
    EXPECT_TRUE(json.getObject(QStringLiteral("a")).isEmpty());
    EXPECT_TRUE(json.getValue(QStringLiteral("a")).isUndefined());
    EXPECT_FALSE(json.isObject(QStringLiteral("a")));
    EXPECT_TRUE(json.object().isEmpty());
}

TEST(JsonServiceTest, ToJsonStringWritesTheIndentedForm)
{
    const QJsonObject object {{QStringLiteral("b"), 1}, {QStringLiteral("a"), QStringLiteral("é")}};
    // The keys come out sorted ("a" before "b") even though they were built in the order b, a. The
    // output uses four-space indents and ends with a newline, and "é" is written as the character
    // itself, not escaped.
    EXPECT_EQ(JsonService::toJsonString(object), QStringLiteral("{\n    \"a\": \"é\",\n    \"b\": 1\n}\n"));
}

} // namespace
