#pragma once

#include <QString>

namespace ferrolune {

// What the dsh connection form asks of the store.
class HarnessIntents
{
public:
    // Connects to a pasted launch URL and remembers it once it works; false when it was refused.
    virtual bool connectHarness(const QString& launchURL) = 0;
    // Reads the account balance once.
    virtual void readHarnessBalance() = 0;
    virtual void restoreHarnessConnection() = 0;
    virtual void rememberHarnessConnection() = 0;
    // Disconnects and deletes the saved launch URL; also the retry of a failed deletion.
    virtual void forgetHarnessConnection() = 0;

protected:
    ~HarnessIntents() = default;
};

} // namespace ferrolune
