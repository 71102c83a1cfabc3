/*
 * Reads members of a JSON answer without throwing on a wrong shape: the lookups go through one
 * helper, check the type, and answer null or nothing otherwise. Returned pointers point into the
 * parent, so they are valid only while it lives unchanged.
 */
#include "core/codex/appserver/CodexAnswerFields.h"

#include "core/json/JsonCoding.h"

#include <QCryptographicHash>
#include <algorithm>

namespace ferrolune {

namespace {

const Json* member(const Json& parent, std::string_view key)
{
    // A parent that is an array, a string or null has no members, so callers need not check it
    // first.
    if (!parent.is_object())
        return nullptr;
    const auto found = parent.find(key);
    return found == parent.end() ? nullptr : &*found;
}

} // namespace

const Json* CodexAnswerFields::object(const Json& parent, std::string_view key)
{
    const Json* value = member(parent, key);
    return value && value->is_object() ? value : nullptr;
}

std::optional<QString> CodexAnswerFields::string(const Json& parent, std::string_view key)
{
    const Json* value = member(parent, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get_ref<const std::string&>());
}

std::optional<double> CodexAnswerFields::number(const Json& parent, std::string_view key)
{
    const Json* value = member(parent, key);
    if (!value || !isJsonNumber(*value))
        return std::nullopt;
    // Being a number is not enough: the decoder may still refuse the value, and that too becomes
    // absence.
    try {
        return decodeJson<double>(*value);
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
}

std::optional<qint64> CodexAnswerFields::integer(const Json& parent, std::string_view key)
{
    const Json* value = member(parent, key);
    if (!value || !isJsonNumber(*value))
        return std::nullopt;
    // A number the decoder refuses as a signed whole number is reported as absent, not rounded
    // here.
    try {
        return decodeSignedWholeNumber(*value);
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
}

const Json* CodexAnswerFields::objectArray(const Json& parent, std::string_view key)
{
    const Json* value = member(parent, key);
    if (!value || !value->is_array())
        return nullptr;
    // One element of another type rejects the whole array; an empty array passes.
    const bool allObjects =
        std::all_of(value->begin(), value->end(), [](const Json& item) { return item.is_object(); });
    return allObjects ? value : nullptr;
}

QString CodexAnswerFields::digest(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace ferrolune
