#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>

namespace ferrolune {

// One generic secret of the user's keyring, reached through the Secret Service (QtKeychain,
// no insecure fallback). Every call blocks its thread until the service answers: call it off
// the main thread. While prompts are not allowed, a locked keyring is reported at once
// instead of asking the user to unlock it.
class SecretServiceKeychain final
{
public:
    enum class Status
    {
        success,
        notFound,
        // The keyring is locked and may not prompt, or the user refused.
        authorizationRequired,
        failed,
    };

    struct ReadResult
    {
        Status status = Status::failed;
        QByteArray data;
    };

    SecretServiceKeychain(QString service, QString account);

    // The process-wide switch that says whether an operation may show an unlock prompt.
    static std::atomic<bool>& promptsAllowed();

    ReadResult read() const;
    // Replaces any stored value.
    Status write(const QByteArray& data) const;
    Status remove() const;

    const QString& service() const { return m_service; }
    const QString& account() const { return m_account; }

private:
    // authorizationRequired while prompts are off and the default collection is locked,
    // failed when no Secret Service answers, else success.
    static Status reachable();

    QString m_service;
    QString m_account;
};

} // namespace ferrolune
