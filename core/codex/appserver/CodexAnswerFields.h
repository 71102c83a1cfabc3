#pragma once

#include "core/json/JsonText.h"

#include <QString>
#include <optional>
#include <string_view>

namespace ferrolune {

// Typed members of the app-server's answers, each absent when missing or of another type.
class CodexAnswerFields final
{
public:
    CodexAnswerFields() = delete;

    static const Json* object(const Json& parent, std::string_view key);
    static std::optional<QString> string(const Json& parent, std::string_view key);
    // Any JSON number, whichever form the parser kept it in.
    static std::optional<double> number(const Json& parent, std::string_view key);
    static std::optional<qint64> integer(const Json& parent, std::string_view key);
    // An array whose elements are all objects.
    static const Json* objectArray(const Json& parent, std::string_view key);
    // The lowercase hexadecimal SHA-256 of the text's UTF-8 bytes.
    static QString digest(const QString& text);
};

} // namespace ferrolune
