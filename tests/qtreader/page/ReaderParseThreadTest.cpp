#include "qtreader/src/page/ReaderParseThread.h"

#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QString>
#include <QTranslator>
#include <gtest/gtest.h>

#include "VidivuVO/resources/AppResourceService.h"

namespace {

struct MessageCase
{
    int32_t code;
    std::optional<QString> english;
    std::optional<QString> chinese;
};

// A failed parse tells the reader what went wrong in the reader's language, with its code; a cancelled or finished
// one says nothing.
TEST(ReaderParseThreadTest, EveryFailedParseSaysWhatWentWrongInTheReadersLanguage)
{
    const QString contact = QStringLiteral("\nPlease contact technical support (QQ 583061724).");
    const QString contactZh = QStringLiteral("\n请联系技术支持 QQ：583061724。");
    const std::vector<MessageCase> cases = {
        {0, std::nullopt, std::nullopt},
        {1000, std::nullopt, std::nullopt},
        {100, QStringLiteral("This kind of file cannot be opened."), QStringLiteral("不支持的文件类型。")},
        {399, QStringLiteral("The book file cannot be read (error code 399).") + contact,
         QStringLiteral("无法解析文件（错误码：399）。") + contactZh},
        {401, QStringLiteral("Some of the book's contents are in a form that cannot be read (error code 401)."),
         QStringLiteral("书中部分资源格式不正确（错误码：401）。")},
        {402, QStringLiteral("The book's text cannot be read (error code 402).") + contact,
         QStringLiteral("无法解析电子书内容（错误码：402）。") + contactZh},
        {450, QStringLiteral("The book could not be prepared for reading (error code 450)."),
         QStringLiteral("解析时无法建立线程（错误码：450）。")},
        {-1, QStringLiteral("The book cannot be opened (error code -1)."),
         QStringLiteral("无法打开这本书（错误码：-1）。")},
    };
    // Registers the compiled-in translations also where the resources come from a static library that nothing
    // else in this program pulls in; the font file it may not find is of no concern here.
    static_cast<void>(AppResourceService::initResources());
    for (const bool chinese : {false, true}) {
        QTranslator translator;
        ASSERT_TRUE(translator.load(chinese ? QStringLiteral(":/language/language/lang_Chinses.qm")
                                            : QStringLiteral(":/language/language/lang_English.qm")));
        QCoreApplication::installTranslator(&translator);
        for (const MessageCase& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(chinese ? "zh" : "en").arg(c.code).toStdString());
            EXPECT_EQ(ReaderParseThread::resultMessage(c.code), chinese ? c.chinese : c.english);
        }
        QCoreApplication::removeTranslator(&translator);
    }
}

} // namespace
