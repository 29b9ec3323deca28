/*
 * Tests makeTranslateResult, which reduces a parsed translation reply (TranslateEntity) to the
 * texts the popup shows, and toLogJson, which writes part of that record as one JSON line. Each
 * table case builds a fresh entity in a lambda, and expectDigest compares all six shown fields
 * plus the two sound addresses, which stay empty in every case. SetUpTestSuite registers the app
 * resources once so the Chinese .qm file can be loaded from them; useChineseInterface installs
 * that translator for one test and TearDown removes it, so other tests see untranslated labels.
 */
#include "qtreader/src/page/translate/TranslateResult.h"

#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTranslator>
#include <gtest/gtest.h>

#include "VidivuVO/resources/AppResourceService.h"
#include "qtreader/src/page/translate/TranslateEntity.h"

namespace {

// An English reply with lang "1" and a fixed translation; `em` and `am` become the British and
// American phonetic symbols.
TranslateEntity englishWord(const QString& em, const QString& am)
{
    TranslateEntity entity;
    entity.lang = QStringLiteral("1");
    entity.dst = QStringLiteral("做");
    entity.englishDict.simpleMeans.symbols.phEm = em;
    entity.englishDict.simpleMeans.symbols.phAm = am;
    return entity;
}

// One item holding one group per example, all with the same tr text, so numbering tests only need
// the example strings.
TranslateEdictItem itemWithExamples(const QStringList& examples)
{
    TranslateEdictItem item;
    for (const QString& example : examples) {
        TranslateTrGroup group;
        group.tr = QStringLiteral("tr,");
        group.example = example;
        item.trGroups.append(group);
    }
    return item;
}

// What the digest should hold; fields left at their default must stay empty.
struct Expected
{
    QString lang;
    QString phoneticSymbol;
    QString translation;
    QStringList paraphrases;
    QString exchange;
    QString example;
};

class TranslateResultTest : public ::testing::Test
{
protected:
    // The returned value is discarded; only the resource registration matters here.
    static void SetUpTestSuite() { static_cast<void>(AppResourceService::initResources()); }

    // The Chinese interface texts, as the popup shows them.
    void useChineseInterface()
    {
        // ASSERT inside a void helper only leaves the helper, so the calling test keeps running
        // after a failed load.
        ASSERT_TRUE(m_chinese.load(QStringLiteral(":/language/language/lang_Chinses.qm")));
        QCoreApplication::installTranslator(&m_chinese);
    }

    // Runs after every test, including those that never installed the translator.
    void TearDown() override { QCoreApplication::removeTranslator(&m_chinese); }

    static void expectDigest(const TranslateEntity& entity, const Expected& expected)
    {
        // The caller owns the returned record; unique_ptr frees it at the end of the check.
        const std::unique_ptr<TranslateResult> result(makeTranslateResult(&entity));
        EXPECT_EQ(result->lang, expected.lang);
        EXPECT_EQ(result->phoneticSymbol, expected.phoneticSymbol);
        EXPECT_EQ(result->translation, expected.translation);
        EXPECT_EQ(result->paraphrases, expected.paraphrases);
        EXPECT_EQ(result->exchange, expected.exchange);
        EXPECT_EQ(result->example, expected.example);
        EXPECT_TRUE(result->sourceSoundUrl.isEmpty());
        EXPECT_TRUE(result->destSoundUrl.isEmpty());
    }

    QTranslator m_chinese;
};

TEST_F(TranslateResultTest, RepliesAreReducedToWhatThePopupShows)
{
    const struct
    {
        const char* name;
        // A factory instead of a value, so every case gets a freshly built entity.
        std::function<TranslateEntity()> entity;
        Expected expected;
    } cases[] = {
        {"Chinese word",
         [] {
             TranslateEntity entity;
             entity.lang = QStringLiteral("0");
             entity.dst = QStringLiteral("good");
             entity.chineseDict.simple.pinyin = QStringLiteral("hǎo");
             // Each meaning becomes one paraphrase: main and sub joined by a newline, or main
             // alone when sub is empty, as the expected "goodness" shows.
             entity.chineseDict.simple.means
                 = {{QStringLiteral("优点多的"), QStringLiteral("好人。")}, {QStringLiteral("goodness"), QString()}};
             // Word forms and examples of a Chinese word are never shown.
             entity.englishDict.simpleMeans.exchange.insert(QStringLiteral("word_past"), QStringLiteral("x"));
             entity.englishDict.edictItems.append(itemWithExamples({QStringLiteral("e")}));
             return entity;
         },
         {"0", "hǎo", "good", {"优点多的\n好人。", "goodness"}, {}, {}}},
        {"English word with only the American symbol",
         [] { return englishWord(QString(), QStringLiteral("du")); },
         {"1", "[du]", "做", {}, {}, {}}},
        {"English word with only the British symbol",
         [] { return englishWord(QStringLiteral("duː"), QString()); },
         {"1", "[duː]", "做", {}, {}, {}}},
        {"English word with both symbols",
         [] { return englishWord(QStringLiteral("ə"), QStringLiteral("æ")); },
         {"1", "En:[ə]Au:[æ]", "做", {}, {}, {}}},
        {"word forms in key order, the done and past forms under one label",
         [] {
             TranslateEntity entity = englishWord(QString(), QString());
             entity.englishDict.simpleMeans.wordMeans = QStringList {QStringLiteral("做"), QStringLiteral("干")};
             // The exchange map iterates in key order, word_done, word_past, word_third, and each
             // form is appended as "label: value "; done and past share one label, giving "过去式:
             // did 过去式: didd 第三人称: does ".
             entity.englishDict.simpleMeans.exchange = {{QStringLiteral("word_third"), QStringLiteral("does")},
                                                        {QStringLiteral("word_past"), QStringLiteral("didd")},
                                                        {QStringLiteral("word_done"), QStringLiteral("did")}};
             return entity;
         },
         {"1", {}, "做", {"做", "干"}, "过去式: did 过去式: didd 第三人称: does ", {}}},
        {"every labelled form, and an unlabelled one that leaves only its blank",
         [] {
             TranslateEntity entity = englishWord(QString(), QString());
             // In key order word_er comes first and has no label, so only its blank remains at the
             // front: " 进行时: doing 复数: dos ".
             entity.englishDict.simpleMeans.exchange = {{QStringLiteral("word_ing"), QStringLiteral("doing")},
                                                        {QStringLiteral("word_pl"), QStringLiteral("dos")},
                                                        {QStringLiteral("word_er"), QStringLiteral("doer")}};
             return entity;
         },
         {"1", {}, "做", {}, " 进行时: doing 复数: dos ", {}}},
        {"only an unlabelled form",
         [] {
             TranslateEntity entity = englishWord(QString(), QString());
             // When the only form is unlabelled, the exchange text stays empty rather than a lone
             // blank.
             entity.englishDict.simpleMeans.exchange.insert(QStringLiteral("word_er"), QStringLiteral("better"));
             return entity;
         },
         {"1", {}, "做", {}, {}, {}}},
        {"examples numbered across items",
         [] {
             TranslateEntity entity = englishWord(QString(), QString());
             // Numbering runs on across both items, 1 to 3, and each example is followed by a
             // blank line.
             entity.englishDict.edictItems.append(
                 itemWithExamples({QStringLiteral("a good report,"), QStringLiteral("a good person,")}));
             entity.englishDict.edictItems.append(itemWithExamples({QStringLiteral("for your own good,")}));
             return entity;
         },
         {"1", {}, "做", {}, {}, "1. a good report,\n\n2. a good person,\n\n3. for your own good,\n\n"}},
        {"no dictionary",
         [] {
             // Without lang no dictionary part is read: lang stays empty and the translation is
             // dst as it stands.
             TranslateEntity entity;
             entity.dst = QStringLiteral("[en] a sentence");
             return entity;
         },
         {{}, {}, "[en] a sentence", {}, {}, {}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        expectDigest(test.entity(), test.expected);
    }
}

TEST_F(TranslateResultTest, TheChineseInterfaceLabelsThePhoneticSymbols)
{
    useChineseInterface();
    // With the Chinese translator, the labels of the two symbols change; a single symbol has no
    // label in either language, as the table cases show.
    expectDigest(englishWord(QStringLiteral("ə"), QStringLiteral("æ")), {"1", "英:[ə]美:[æ]", "做", {}, {}, {}});
}

TEST_F(TranslateResultTest, ANullReplyGivesAnEmptyRecord)
{
    // A default entity gives an all-empty record; a null entity still yields a record rather than
    // null.
    expectDigest(TranslateEntity(), {});
    const std::unique_ptr<TranslateResult> result(makeTranslateResult(nullptr));
    EXPECT_TRUE(result->translation.isEmpty());
    EXPECT_TRUE(result->paraphrases.isEmpty());
}

TEST_F(TranslateResultTest, TheLogJsonHoldsTheSixTextFields)
{
    TranslateEntity entity = englishWord(QStringLiteral("ə"), QString());
    entity.englishDict.simpleMeans.exchange.insert(QStringLiteral("word_ing"), QStringLiteral("doing"));
    const std::unique_ptr<TranslateResult> result(makeTranslateResult(&entity));
    const QString json = result->toLogJson();
    // toLogJson writes compact JSON, one line per record.
    EXPECT_FALSE(json.contains(QLatin1Char('\n'))) << "one compact line";
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
    // QJsonObject lists keys in sorted order; translation and paraphrases are not among the logged
    // fields.
    EXPECT_EQ(object.keys(),
              (QStringList {"destSoundUrl", "example", "exchange", "lang", "phoneticSymbol", "sourceSoundUrl"}));
    EXPECT_EQ(object.value(QStringLiteral("lang")).toString(), QStringLiteral("1"));
    EXPECT_EQ(object.value(QStringLiteral("phoneticSymbol")).toString(), QStringLiteral("[ə]"));
    // The exchange text keeps its trailing blank in the log.
    EXPECT_EQ(object.value(QStringLiteral("exchange")).toString(), QStringLiteral("进行时: doing "));
    EXPECT_EQ(object.value(QStringLiteral("example")).toString(), QString());
}

} // namespace
