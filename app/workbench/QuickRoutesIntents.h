#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <optional>

namespace ferrolune {

// What the quick routes page asks of the store.
class QuickRoutesIntents
{
public:
    // The desktop's handler for a file or web address; its refusal, nothing once it took it.
    virtual QCoro::Task<std::optional<QString>> openUrl(const QUrl& url) = 0;
    virtual void copyText(const QString& text) = 0;

protected:
    ~QuickRoutesIntents() = default;
};

} // namespace ferrolune
