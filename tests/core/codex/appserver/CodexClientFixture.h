/*
 * This fixture gives each test a scripted fake app-server and a real CodexReadOnlyClient that
 * launches it. A test writes its answers to `fake`, calls start, and then reads back from `fake`
 * what the client asked for.
 */
#pragma once

#include "core/codex/appserver/CodexReadOnlyClient.h"
#include "testsupport/fakecodex/FakeCodexScript.h"

#include <gtest/gtest.h>
#include <memory>

namespace ferrolune::test {

// A client of the fake app-server, scripted per test.
class CodexClientFixture : public testing::Test
{
protected:
    std::unique_ptr<CodexReadOnlyClient> start(double timeout = 5,
                                               CodexReadOnlyClient::CancellationProbe cancelled = {})
    {
        return std::make_unique<CodexReadOnlyClient>(QString::fromStdString(FakeCodexScript::executable()),
                                                     timeout, std::move(cancelled));
    }

    // Expects `call` to throw a CodexReadError of `reason`.
    template <typename Call> static void expectFailure(CodexReadErrorCase reason, Call&& call)
    {
        // Only a CodexReadError is caught, so another exception type still fails the test. A call
        // that returns normally is reported too, instead of passing unnoticed.
        try {
            call();
            ADD_FAILURE() << "no error, expected " << rawValue(reason);
        } catch (const CodexReadError& error) {
            EXPECT_EQ(error.reason(), reason) << error.what();
        }
    }

    // One thread object as `thread/list` lists it.
    static nlohmann::json thread(const std::string& id, double updatedAt = 1700000000)
    {
        return {{"id", id}, {"updatedAt", updatedAt}, {"name", "Thread " + id.substr(0, 4)}};
    }

    static std::string uuid(int index)
    {
        // 24 characters of prefix, 12 padded digits and the final null make 37; index 7 ends in
        // 000000000007.
        char text[37];
        std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", index);
        return text;
    }

    FakeCodexScript fake;
};

} // namespace ferrolune::test
