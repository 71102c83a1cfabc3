#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <cstdint>

class QDBusMessage;

namespace ferrolune {

// One shortcut bound through the desktop portal's GlobalShortcuts interface, for Wayland
// sessions where no X client may grab keys. Each bind opens a session of its own; the session
// it replaces is closed only once the new one is bound, so a refused combination leaves the old
// one working. The portal may let the user confirm or change the key: `bound` carries what it
// describes as the trigger. Main thread only.
class GlobalShortcutsPortal final : public QObject
{
    Q_OBJECT

public:
    enum class Failure
    {
        // Nothing on the bus answers for the interface: use another way to take the key.
        unavailable,
        // The user cancelled, or the portal would not bind the combination.
        refused
    };
    Q_ENUM(Failure)

    explicit GlobalShortcutsPortal(QDBusConnection bus, QObject* parent = nullptr);
    ~GlobalShortcutsPortal() override;
    Q_DISABLE_COPY_MOVE(GlobalShortcutsPortal)

    // Whether the environment describes a Wayland session.
    static bool waylandSession(const QProcessEnvironment& environment);
    // The portal's trigger text of an X keysym with core modifier bits ("CTRL+ALT+space");
    // empty when the keysym has no name.
    static QString trigger(std::uint32_t keysym, std::uint16_t modifiers);

    // Asks for `id` with `preferredTrigger`; a bind still in flight is abandoned.
    void bind(const QString& id, const QString& description, const QString& preferredTrigger);
    // Forgets a bind still in flight; the bound shortcut stays.
    void abandon() { ++m_generation; }
    // Closes every session: no shortcut stays bound.
    void close();
    bool hasSession() const { return !m_session.isEmpty(); }

Q_SIGNALS:
    void bound(const QString& triggerDescription);
    void failed(ferrolune::GlobalShortcutsPortal::Failure failure);
    void activated();
    // The user changed the bound shortcut in the desktop's settings.
    void triggerChanged(const QString& triggerDescription);

private Q_SLOTS:
    void onActivated(const QDBusMessage& message);
    void onShortcutsChanged(const QDBusMessage& message);

private:
    void bindInSession(quint64 generation, const QString& session);
    void finishBind(quint64 generation, const QString& session, const QVariantMap& results);
    void fail(quint64 generation, const QString& session, Failure failure);
    void closeSession(const QString& session);
    // Names this client's sessions.
    QString token();

    QDBusConnection m_bus;
    QString m_session;
    QString m_id;
    QString m_description;
    QString m_preferredTrigger;
    quint64 m_generation = 0;
    quint64 m_tokens = 0;
};

} // namespace ferrolune
