#include "app/harness/DeepSeekHarnessServiceFacts.h"

#include "core/localization/LuneL.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

DeepSeekHarnessServiceFacts DeepSeekHarnessServiceFacts::of(const HarnessIntents::State& state)
{
    return {
        .connected = state.connected,
        .needsNewURL = state.needsNewURL,
        .errorText = state.error.value_or(QString()),
        .balanceRefreshing = state.balanceRefreshing,
        .balanceText = state.balance ? LuneL(u"余额 "_s) + state.balance->valueText() : QString(),
        .balanceErrorText = state.balanceError.value_or(QString()),
        .credentialSaved = state.credentialSaved,
        .credentialBusy = state.credentialBusy,
        .credentialErrorText = state.credentialError.value_or(QString()),
        .restoreFailed = state.restoreFailed,
        .forgetNeedsRetry = state.forgetNeedsRetry,
    };
}

} // namespace ferrolune
