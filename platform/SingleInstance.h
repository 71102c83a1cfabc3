#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace ferrolune {

// One running copy per data directory, decided on the session bus: each copy exports Reopen,
// then asks for a bus name derived from its data directory without queueing. The copy that
// gets the name stays; a later one asks it to Reopen and quits. Without a bus nothing is
// decided here and the data-directory lease alone protects the directory.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.ferrolune.Ferrolune.Instance")

public:
    enum class Claim
    {
        // This copy holds the name and answers Reopen.
        primary,
        // Another copy holds the name and was asked to Reopen.
        secondary,
        // No usable bus: the lease decides.
        noBus
    };

    static inline const QString objectPath = QStringLiteral("/app/ferrolune/Ferrolune/Instance");

    explicit SingleInstance(QDBusConnection bus, QObject* parent = nullptr);
    ~SingleInstance() override;
    Q_DISABLE_COPY_MOVE(SingleInstance)

    // `<bundle identifier>.Instance.d<first 32 hex digits of SHA-256 of the directory path>`.
    static QString busName(const QString& bundleIdentifier, const QString& dataDirectory);

    Claim claim(const QString& busName);

public Q_SLOTS:
    // Called over the bus by a copy that lost; presents this copy's window.
    Q_SCRIPTABLE void Reopen();

Q_SIGNALS:
    void reopenRequested();

private:
    QDBusConnection m_bus;
    QString m_busName;
    bool m_exported = false;
};

} // namespace ferrolune
