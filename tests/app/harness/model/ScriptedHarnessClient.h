#pragma once

#include "app/harness/DeepSeekHarnessCompletion.h"
#include "core/harness/DeepSeekHarnessServiceClient.h"
#include "core/harness/DeepSeekHarnessServiceError.h"

#include <QStringList>
#include <memory>
#include <optional>
#include <variant>

namespace ferrolune::test {

// A dsh client that answers from a script: each call takes the next scripted outcome, or
// succeeds when the script is used up. A held snapshot waits until the test releases it.
class ScriptedHarnessClient final : public DeepSeekHarnessServiceClient
{
public:
    using Failure = DeepSeekHarnessServiceErrorCase;
    using States = QList<DeepSeekHarnessSessionState>;

    QList<std::optional<Failure>> connects;
    QList<std::variant<States, Failure>> snapshots;
    QList<std::variant<DeepSeekHarnessBalance, Failure>> balances;
    States defaultStates{{QStringLiteral("s1"), true, true}};
    std::shared_ptr<DeepSeekHarnessCompletion> holdSnapshot;
    QStringList calls;

    QCoro::Task<void> connect() override
    {
        calls.append(QStringLiteral("connect"));
        if (!connects.isEmpty())
            if (const auto failure = connects.takeFirst())
                throw DeepSeekHarnessServiceError(*failure);
        co_return;
    }

    QCoro::Task<States> snapshot() override
    {
        calls.append(QStringLiteral("snapshot"));
        if (auto hold = holdSnapshot; hold && !hold->isDone())
            co_await qCoro(hold.get(), &DeepSeekHarnessCompletion::finished);
        if (snapshots.isEmpty())
            co_return States(defaultStates); // a copy: the script keeps its default
        auto next = snapshots.takeFirst();
        if (const auto* failure = std::get_if<Failure>(&next))
            throw DeepSeekHarnessServiceError(*failure);
        co_return std::get<States>(next);
    }

    QCoro::Task<DeepSeekHarnessBalance> balance() override
    {
        calls.append(QStringLiteral("balance"));
        if (balances.isEmpty())
            co_return DeepSeekHarnessBalance{};
        auto next = balances.takeFirst();
        if (const auto* failure = std::get_if<Failure>(&next))
            throw DeepSeekHarnessServiceError(*failure);
        co_return std::get<DeepSeekHarnessBalance>(next);
    }

    QCoro::Task<void> close() override
    {
        calls.append(QStringLiteral("close"));
        co_return;
    }
};

} // namespace ferrolune::test
