#include "core/hooks/AgentConfigOwnership.h"

#include "core/hooks/AgentConfigError.h"

#include <QByteArray>
#include <nlohmann/json.hpp>

namespace ferrolune {

namespace {

using Case = AgentConfigErrorCase;

std::string base64(const std::string& bytes)
{
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64().toStdString();
}

std::string unbase64(const nlohmann::json& text)
{
    if (!text.is_string())
        throw AgentConfigError(Case::invalidConfiguration);
    const auto& value = text.get_ref<const std::string&>();
    auto decoded =
        QByteArray::fromBase64Encoding(QByteArray(value.data(), static_cast<qsizetype>(value.size())),
                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw AgentConfigError(Case::invalidConfiguration);
    return decoded.decoded.toStdString();
}

const nlohmann::json& member(const nlohmann::json& object, const char* key, nlohmann::json::value_t type)
{
    const auto found = object.find(key);
    if (found == object.end())
        throw AgentConfigError(Case::invalidConfiguration);
    const bool number = type == nlohmann::json::value_t::number_integer;
    if (number ? !found->is_number_integer() : found->type() != type)
        throw AgentConfigError(Case::invalidConfiguration);
    return *found;
}

} // namespace

std::string AgentConfigOwnership::encoded() const
{
    nlohmann::json record = {
        {"schemaVersion", schemaVersion},
        {"provider", rawValue(provider)},
        {"targetPath", targetPath},
        {"generation", generation},
        {"hooks", nlohmann::json::array()},
        {"originallyHadHooks", originallyHadHooks},
        {"active", active},
        {"originallyHadVersion", originallyHadVersion},
    };
    const auto entries = [](const std::vector<AgentConfigOwnedHook>& list) {
        auto array = nlohmann::json::array();
        for (const auto& hook : list)
            array.push_back({{"event", hook.event}, {"value", base64(hook.value)}});
        return array;
    };
    record["hooks"] = entries(hooks);
    if (statusLine)
        record["statusLine"] = base64(*statusLine);
    if (!previousGenerations.empty()) {
        record["previousGenerations"] = previousGenerations;
        record["previousHooks"] = entries(previousHooks);
        auto lines = nlohmann::json::array();
        for (const auto& line : previousStatusLines)
            lines.push_back(base64(line));
        record["previousStatusLines"] = std::move(lines);
    }
    if (!originallyEmptyEvents.empty())
        record["originallyEmptyEvents"] = originallyEmptyEvents;
    return record.dump();
}

AgentConfigOwnership AgentConfigOwnership::decoded(const std::string& bytes)
{
    using Type = nlohmann::json::value_t;
    const auto record = nlohmann::json::parse(bytes, nullptr, false);
    if (!record.is_object())
        throw AgentConfigError(Case::invalidConfiguration);
    AgentConfigOwnership ownership;
    ownership.schemaVersion = member(record, "schemaVersion", Type::number_integer).get<int>();
    const auto provider = enumFromRawValue<AgentConfigProvider>(
        member(record, "provider", Type::string).get_ref<const std::string&>());
    if (!provider)
        throw AgentConfigError(Case::invalidConfiguration);
    ownership.provider = *provider;
    ownership.targetPath = member(record, "targetPath", Type::string).get<std::string>();
    ownership.generation = member(record, "generation", Type::string).get<std::string>();
    const auto entries = [&](const nlohmann::json& list, std::vector<AgentConfigOwnedHook>& into) {
        for (const auto& hook : list) {
            if (!hook.is_object())
                throw AgentConfigError(Case::invalidConfiguration);
            into.push_back({member(hook, "event", Type::string).get<std::string>(),
                            unbase64(member(hook, "value", Type::string))});
        }
    };
    entries(member(record, "hooks", Type::array), ownership.hooks);
    if (record.contains("previousGenerations")) {
        for (const auto& generation : member(record, "previousGenerations", Type::array)) {
            if (!generation.is_string())
                throw AgentConfigError(Case::invalidConfiguration);
            ownership.previousGenerations.push_back(generation.get<std::string>());
        }
        entries(member(record, "previousHooks", Type::array), ownership.previousHooks);
        for (const auto& line : member(record, "previousStatusLines", Type::array))
            ownership.previousStatusLines.push_back(unbase64(line));
    }
    if (record.contains("originallyEmptyEvents")) {
        for (const auto& event : member(record, "originallyEmptyEvents", Type::array)) {
            if (!event.is_string())
                throw AgentConfigError(Case::invalidConfiguration);
            ownership.originallyEmptyEvents.push_back(event.get<std::string>());
        }
    }
    if (const auto line = record.find("statusLine"); line != record.end() && !line->is_null())
        ownership.statusLine = unbase64(*line);
    ownership.originallyHadHooks = member(record, "originallyHadHooks", Type::boolean).get<bool>();
    ownership.active = member(record, "active", Type::boolean).get<bool>();
    ownership.originallyHadVersion = member(record, "originallyHadVersion", Type::boolean).get<bool>();
    return ownership;
}

} // namespace ferrolune
