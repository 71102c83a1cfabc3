#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace ferrolune {

// Launching Ferrolune at login: the XDG autostart entry "ferrolune.desktop" in
// $XDG_CONFIG_HOME/autostart. Written as a synced temporary renamed into place; a link at
// its place is never followed nor replaced.
class AutostartEntry final
{
public:
    // The login item's states; the numbers are the ones the settings page keys on.
    enum class Status
    {
        notRegistered = 0,
        enabled = 1,
        requiresApproval = 2,
        notFound = 3
    };

    // A change that did not happen; what() is the system's message.
    class Error final : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    // What the entry starts: the program, and the data directory when the environment chose it.
    struct Launch
    {
        QString program;
        std::optional<QString> dataDirectory;
    };

    static constexpr const char* fileName = "ferrolune.desktop";

    AutostartEntry(QString configHome, QStringList configDirectories, Launch launch);

    // The entry of this process: $XDG_CONFIG_HOME and $XDG_CONFIG_DIRS, $APPIMAGE or the real
    // /proc/self/exe, and the environment's FerroluneDataDirectory.
    static AutostartEntry forThisProcess();

    // Ours → enabled; none, hidden or another program → notRegistered; our program gone →
    // notFound. Never requiresApproval: no desktop asks.
    Status status() const;
    // Both throw Error and leave the folder as it was.
    void registerEntry() const;
    // Deletes ours, or hides a system entry of the same name.
    void unregisterEntry() const;

    QString path() const;
    // The Exec value: every argument quoted, '%' doubled, string escapes applied.
    static QString execLine(const Launch& launch);
    // The arguments of an Exec value as the Desktop Entry rules read them; nothing when malformed.
    static std::optional<QStringList> execArguments(const QString& value);

private:
    QByteArray contents(bool hidden) const;
    void write(const QByteArray& bytes) const;
    std::optional<QString> systemEntry() const;

    QString m_configHome;
    QStringList m_configDirectories;
    Launch m_launch;
};

} // namespace ferrolune
