#pragma once

#include "core/codex/CodexReadError.h"
#include "core/json/JsonEnum.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace ferrolune {

// Where the Codex application and the program to start as `codex app-server` live, found by one
// probe of the file system that starts nothing, writes nothing and never fails.
class CodexInstallation final
{
public:
    enum class ExecutableSource
    {
        packagedCLI,
        legacyBundle,
        command
    };

    static inline const QString bundleIdentifier = QStringLiteral("com.openai.codex");
    static constexpr qint64 maximumManifestBytes = 16384;
    static constexpr qsizetype maximumEntrypointCharacters = 512;
    static constexpr qsizetype maximumVersionCharacters = 40;

    // The first bundle ("Codex.app", then "ChatGPT.app") of the application directories that
    // carries Codex's identifier, and the program of the first such bundle that has one, else
    // the first `codex` of the command directories. Absent lists select the defaults: none for
    // applications on Linux, the standard command directories of `home`.
    static CodexInstallation detect(const QString& home,
                                    const std::optional<QStringList>& applicationDirectories = std::nullopt,
                                    const std::optional<QStringList>& commandDirectories = std::nullopt);

    // Paths as found: links are not resolved.
    std::optional<QString> applicationPath;
    std::optional<QString> executablePath;
    std::optional<QString> version;
    std::optional<ExecutableSource> source;

    bool isInstalled() const { return applicationPath.has_value() || executablePath.has_value(); }
    // What to report when there is no program to start.
    CodexReadError unavailableError() const;
    // "applicationFound=…; executableFound=…; executableSource=…; appVersion=…".
    QString diagnosticSummary() const;

    // The program a `codex-package.json` in `cliDirectory` declares, when it stays inside.
    static std::optional<QString> declaredEntrypoint(const QString& cliDirectory);
    // Whether `candidate`, links resolved, lies strictly below `container`, links resolved.
    static bool contained(const QString& candidate, const QString& container);
    // A regular file after links, executable for the real user, and inside `container` if given.
    static bool executable(const QString& candidate, const std::optional<QString>& container);
    // The version when it is 1 to 40 characters of digits, ASCII letters, ".", "-" and "+".
    static std::optional<QString> safeVersion(const std::optional<QString>& version);

    friend bool operator==(const CodexInstallation&, const CodexInstallation&) = default;
};

template <> struct EnumNames<CodexInstallation::ExecutableSource>
{
    static constexpr std::array<std::string_view, 3> names{"packagedCLI", "legacyBundle", "command"};
};

} // namespace ferrolune
