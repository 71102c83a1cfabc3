#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <optional>

namespace ferrolune {

// Opens a URL or folder with the desktop's handler, such as a project folder.
class UrlOpenerInterface
{
public:
    virtual ~UrlOpenerInterface() = default;

    // Nothing once a handler took it; else the refusal, a text to show beside the control that
    // asked. The handler's verdict may come later than the call returns.
    virtual QCoro::Task<std::optional<QString>> open(QUrl url) = 0;

    // The refusal when nothing could be started to open it.
    static QString unavailableText();
    // The refusal when the desktop's opener ended with `status` (not 0).
    static QString refusedText(int status);
    // A task that has already ended with `refusal`.
    static QCoro::Task<std::optional<QString>> answered(std::optional<QString> refusal);

protected:
    UrlOpenerInterface() = default;
    UrlOpenerInterface(const UrlOpenerInterface&) = default;
    UrlOpenerInterface& operator=(const UrlOpenerInterface&) = default;
};

} // namespace ferrolune
