#pragma once

#include <QString>

namespace ferrolune {

// The shell that runs quick commands and terminal launch scripts: the user's own when it is an
// executable bash or zsh, else /bin/bash.
class LoginShell final
{
public:
    enum class Flavour
    {
        bash,
        zsh
    };

    LoginShell() = delete;

    // The current user's shell from the password database, checked as `choose` checks it.
    static QString path();
    // `candidate` when it is an absolute path without blanks naming an executable bash or zsh,
    // else /bin/bash.
    static QString choose(const QString& candidate);
    // zsh for a shell named zsh, bash otherwise.
    static Flavour flavour(const QString& shell);

    static inline const QString fallback = QStringLiteral("/bin/bash");
};

} // namespace ferrolune
