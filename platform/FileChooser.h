#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace ferrolune {

// Asks the user for one conversation file: through the desktop's file chooser portal, or, where
// no portal answers, through the fallback the application hands in (a file dialog).
class FileChooser final : public QObject
{
    Q_OBJECT

public:
    enum class Outcome
    {
        chosen,
        cancelled,
        failed
    };

    // Shows a dialog of its own, starting in `folder`, and reports through finished(); used
    // when no portal is there.
    using Fallback = std::function<void(const QString& title, const QString& folder, FileChooser& chooser)>;

    explicit FileChooser(Fallback fallback, QDBusConnection bus = QDBusConnection::sessionBus(),
                         QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(FileChooser)

    // One request at a time. `folder` is where the chooser starts (the home folder when empty or
    // absent); `x11Window` is the parent window's id, when there is one.
    void open(const QString& title, const QString& folder = {},
              std::optional<quint64> x11Window = std::nullopt);
    bool isOpen() const { return m_open; }

    // The fallback's answer.
    void finish(Outcome outcome, const QUrl& url = {});

    // Where a request for `folder` starts: that folder while it exists, else the home folder.
    static QString startFolder(const QString& folder);

Q_SIGNALS:
    // `url` is set for chosen only.
    void finished(ferrolune::FileChooser::Outcome outcome, const QUrl& url);

private Q_SLOTS:
    void portalResponded(uint response, const QVariantMap& results);

private:
    bool askPortal(const QString& title, const QString& folder, std::optional<quint64> x11Window);

    Fallback m_fallback;
    QDBusConnection m_bus;
    bool m_open = false;
    QString m_requestPath;
};

} // namespace ferrolune
