/*
 * Pins the texts and identifiers of the Codex reading code: error codes and messages in two
 * languages, the exact request method names, and the session ID form that yields a thread ID.
 * Three of the four tests walk a table of inputs and expected results. The error table must also
 * follow the order of the enumeration, because each row's index is compared with the enum value.
 */
#include "core/codex/CodexReadError.h"
#include "core/codex/CodexSessionID.h"
#include "core/codex/appserver/CodexReadMethod.h"
#include "tests/core/json/QStringPrinter.h"
#include "tests/core/model/SharedLanguage.h"

#include <gtest/gtest.h>
#include <vector>

namespace codexVocabularyTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

using Case = CodexReadError::Case;

struct ErrorText
{
    CodexReadError error;
    QString code;
    QString chinese;
    QString english;
};

// Two rows use these texts, because a timeout that knows its request and one that does not must
// read the same. They have to stay above errorTexts, whose initialization copies them.
const QString timedOutChinese = u"Codex 读取超时，已保存的内容未改变，请重试。"_s;
const QString timedOutEnglish = u"Reading Codex timed out. Saved content is unchanged. Please retry."_s;

// Row n must hold the case whose enum value is n. Row 0 is the timeout with a request method, here
// turns; the plain timedOut case is row 5. A case inserted in the middle of the enum needs its row
// at the same place.
const std::vector<ErrorText> errorTexts{
    {CodexReadError::requestTimedOut(CodexReadMethod::turns), u"timedOut"_s, timedOutChinese,
     timedOutEnglish},
    {CodexReadError(Case::accountChanged), u"accountChanged"_s, u"Codex 账户已变化，请重新连接后读取。"_s,
     u"The Codex account has changed. Reconnect before reading."_s},
    {CodexReadError(Case::notInstalled), u"notInstalled"_s,
     u"没有找到本机 Codex，请先安装并在 Codex 中登录。"_s,
     u"Codex was not found on this computer. Install it and sign in to Codex first."_s},
    {CodexReadError(Case::connectionProgramUnavailable), u"connectionProgramUnavailable"_s,
     u"已发现 Codex，但连接组件暂不可用。请更新 Ferrolune 后重试；仍失败可复制连接检查联系支持。"_s,
     u"Codex was found, but its connection component is unavailable. Update Ferrolune and retry. If it still "
     u"fails, copy the connection check and contact support."_s},
    {CodexReadError(Case::launchFailed), u"launchFailed"_s,
     u"已找到 Codex，但连接组件未能启动。请先打开 Codex 确认能正常使用，再重试连接；仍失败可复制连接检查联系支持。"_s,
     u"Codex was found, but its connection component could not start. Open Codex to check that it works, "
     u"then "
     u"retry. If it still fails, copy the connection check and contact support."_s},
    {CodexReadError(Case::timedOut), u"timedOut"_s, timedOutChinese, timedOutEnglish},
    {CodexReadError(Case::disconnected), u"disconnected"_s, u"Codex 读取连接已结束，请重试。"_s,
     u"The Codex reading connection ended. Please retry."_s},
    {CodexReadError(Case::invalidResponse), u"invalidResponse"_s,
     u"当前 Codex 返回格式暂不兼容，已保存内容仍保留。"_s,
     u"This Codex response format is not supported yet. Saved content is retained."_s},
    {CodexReadError(Case::responseTooLarge), u"responseTooLarge"_s, u"这段 Codex 对话较大，暂时无法读取。"_s,
     u"This Codex conversation is too large to read right now."_s},
    {CodexReadError(Case::requestFailed), u"requestFailed"_s,
     u"Codex 暂时无法提供此项信息，请检查 Codex 登录状态后重试。"_s,
     u"Codex cannot provide this information right now. Check your Codex login, then retry."_s},
    {CodexReadError(Case::invalidArchive), u"invalidArchive"_s,
     u"已保存的 Codex 内容暂时无法读取，原文件已保留。"_s,
     u"Saved Codex content cannot be read right now. The original file is retained."_s},
};

TEST(CodexReadError, EachCaseHasItsCodeAndMessageInBothLanguages)
{
    // Fails when a case is added without a row, and keeps the index into the names below within
    // range.
    ASSERT_EQ(errorTexts.size(), EnumNames<CodexReadErrorCase>::names.size());
    for (std::size_t index = 0; index < errorTexts.size(); ++index) {
        const ErrorText& text = errorTexts[index];
        SCOPED_TRACE(text.error.what());
        EXPECT_EQ(static_cast<std::size_t>(text.error.reason()), index);
        EXPECT_EQ(text.error.what(), EnumNames<CodexReadErrorCase>::names[index]);
        // The code has a mapping of its own, apart from the enum's names: rows 0 and 5 both give
        // timedOut.
        EXPECT_EQ(text.error.diagnosticCode(), text.code);
        {
            // The inner block ends this object's life before the English one is made, so the two
            // languages never overlap.
            test::SharedLanguage language(LuneLanguage::simplifiedChinese);
            EXPECT_EQ(text.error.errorDescription(), text.chinese);
        }
        test::SharedLanguage language(LuneLanguage::english);
        EXPECT_EQ(text.error.errorDescription(), text.english);
    }
}

TEST(CodexReadError, ATimedOutRequestKeepsItsMethodButNotInItsTexts)
{
    const auto error = CodexReadError::requestTimedOut(CodexReadMethod::limits);
    EXPECT_EQ(error.method(), CodexReadMethod::limits);
    EXPECT_EQ(error.diagnosticCode(), CodexReadError(Case::timedOut).diagnosticCode());
    // Both are timeouts with the same code, yet they are unequal because the method is part of the
    // comparison.
    EXPECT_NE(error, CodexReadError::requestTimedOut(CodexReadMethod::thread));
    // The plain case names no request, so a caller has to expect an empty method even for a
    // timeout.
    EXPECT_EQ(CodexReadError(Case::timedOut).method(), std::nullopt);
}

TEST(CodexReadMethod, OnlyTheExactMethodNamesAreMethods)
{
    // The first six rows are the accepted names. The others are near misses: changed letter case,
    // a trailing space, a leading slash, and "threads", which is the enumerator's name and not its
    // text, thread/list.
    const std::vector<std::pair<QString, std::optional<CodexReadMethod>>> cases{
        {u"initialize"_s, CodexReadMethod::initialize},
        {u"account/read"_s, CodexReadMethod::account},
        {u"account/rateLimits/read"_s, CodexReadMethod::limits},
        {u"thread/list"_s, CodexReadMethod::threads},
        {u"thread/turns/list"_s, CodexReadMethod::turns},
        {u"thread/read"_s, CodexReadMethod::thread},
        {u"Initialize"_s, std::nullopt},
        {u"account/ratelimits/read"_s, std::nullopt},
        {u"thread/read "_s, std::nullopt},
        {u"/thread/list"_s, std::nullopt},
        {u"threads"_s, std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& [text, method] : cases) {
        EXPECT_EQ(codexReadMethod(text), method) << text.toStdString();
        if (method) {
            // A recognized text must come back unchanged, so the parser and rawValueString cannot
            // drift apart.
            EXPECT_EQ(rawValueString(*method), text);
        }
    }
}

TEST(CodexSessionID, TheThreadIsTheUuidAfterThePrefixAsWritten)
{
    // The letter case of the UUID is carried over, but the prefix has to match exactly and stand
    // at the very start. The third row is refused for having 35 characters instead of 36; others
    // fail for missing hyphens, added braces or a trailing space.
    const std::vector<std::pair<QString, std::optional<QString>>> cases{
        {u"codex-live:0f8fad5b-d9cb-469f-a165-70867728950e"_s, u"0f8fad5b-d9cb-469f-a165-70867728950e"_s},
        {u"codex-live:0F8FAD5B-D9CB-469F-a165-70867728950E"_s, u"0F8FAD5B-D9CB-469F-a165-70867728950E"_s},
        {u"codex-live:0f8fad5b-d9cb-469f-a165-70867728950"_s, std::nullopt},
        {u"codex-live:0f8fad5b-d9cb-469f-a165-70867728950e "_s, std::nullopt},
        {u"codex-live:0f8fad5bd9cb469fa16570867728950e"_s, std::nullopt},
        {u"codex-live:{0f8fad5b-d9cb-469f-a165-70867728950e}"_s, std::nullopt},
        {u"codex-live:"_s, std::nullopt},
        {u"Codex-Live:0f8fad5b-d9cb-469f-a165-70867728950e"_s, std::nullopt},
        {u"local-directory:codex-live:0f8fad5b-d9cb-469f-a165-70867728950e"_s, std::nullopt},
        {u"0f8fad5b-d9cb-469f-a165-70867728950e"_s, std::nullopt},
    };
    for (const auto& [sessionID, thread] : cases)
        EXPECT_EQ(CodexSessionID::threadID(sessionID), thread) << sessionID.toStdString();
}

} // namespace

} // namespace codexVocabularyTest
