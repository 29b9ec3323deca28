#include "qtreader/src/page/ReaderParseThread.h"

#include <optional>
#include <vector>

#include <QString>
#include <gtest/gtest.h>

namespace {

struct MessageCase
{
    int32_t code;
    std::optional<QString> message;
};

TEST(ReaderParseThreadTest, EveryFailedParseNamesItsCodeAndCancelledOrFinishedOnesSayNothing)
{
    const QString contact = QStringLiteral("\n 请联系技术支持 QQ : 583061724 ");
    const QString info = QStringLiteral("\n info : ");
    const std::vector<MessageCase> cases = {
        {0, std::nullopt},
        {1000, std::nullopt},
        {100, QStringLiteral("不支持的文件类型 !!") + info},
        {399, QStringLiteral("无法解析文件, 错误码: 399") + contact + info},
        {400, QStringLiteral("资源格式不正确, 错误码: 400") + info},
        {401, QStringLiteral("资源格式不正确, 错误码: 401") + info},
        {402, QStringLiteral("无法解析电子书内容, 错误码: 402") + contact + info},
        {450, QStringLiteral("解析时建立线程错误 错误码: 450") + info},
        {-1, info},
        {7, info},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ReaderParseThread::resultMessage(c.code), c.message);
    }
}

} // namespace
