/*
 * Checks UserUtilService::checkMobileNumber against a table of area code and number pairs, where
 * each pair must give exactly its expected message. Both "0086" and "00086" need 11 digits
 * starting with 1, with no blanks. Other codes such as "00852" accept an empty number or plain
 * digits.
 */
#include "VidivuVO/service/UserUtilService.h"

#include <gtest/gtest.h>

namespace {

TEST(UserUtilServiceTest, PhoneNumbersFollowTheRuleOfTheirAreaCode)
{
    const struct
    {
        const char* area;
        const char* phone;
        // Empty when the number is accepted; otherwise the exact text the check returns.
        const char* message;
    } kCases[] = {
        {"0086", "13800000000", ""},
        {"00086", "19912345678", ""},
        {"0086", "23800000000", "国内手机号格式不正确 !!"},
        {"0086", "1380000000", "国内手机号格式不正确 !!"},
        {"0086", "138000000000", "国内手机号格式不正确 !!"},
        {"00086", "1380000 0000", "国内手机号格式不正确 !!"},
        {"0086", " 13800000000", "国内手机号格式不正确 !!"},
        {"0086", "", "国内手机号格式不正确 !!"},
        {"00852", "", ""},
        {"00852", "12345678", ""},
        {"00852", "12-34", "手机号格式不正确 !!"},
        {"-1", "abc", "手机号格式不正确 !!"},
    };
    const UserUtilService util;
    for (const auto& c : kCases) {
        // Names the failing pair in the output, since all rows share one test.
        SCOPED_TRACE(std::string(c.area) + " " + c.phone);
        EXPECT_EQ(util.checkMobileNumber(QString::fromLatin1(c.area), QString::fromLatin1(c.phone)),
                  QString::fromUtf8(c.message));
    }
}

} // namespace
