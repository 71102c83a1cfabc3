#pragma once

#include <QString>
#include <QUrl>

namespace ferrolune {

// What the quick routes page asks of the store.
class QuickRoutesIntents
{
public:
    // The desktop's handler for a file or web address; false when none took it.
    virtual bool openUrl(const QUrl& url) = 0;
    virtual void copyText(const QString& text) = 0;

protected:
    ~QuickRoutesIntents() = default;
};

} // namespace ferrolune
