#pragma once

#include <QByteArray>
#include <QString>
#include <variant>

namespace ferrolune {

// The bounded read of a conversation file the user picked for import: never more than one
// byte past the importer's limit, and only a regular file.
class ConversationImportFile
{
public:
    ConversationImportFile() = delete;

    enum class Failure
    {
        notAFile,
        tooLarge,
        unreadable
    };

    static constexpr qint64 limit = 10485760;

    static std::variant<QByteArray, Failure> read(const QString& path);
};

} // namespace ferrolune
