#pragma once

#include "core/json/JsonEnum.h"
#include "core/json/JsonRecord.h"
#include "hooksupport/Instant.h"

#include <array>

namespace ferrolune {

// One message of a session's conversation.
struct ConversationMessage
{
    enum class Role
    {
        user,
        assistant
    };

    QString id;
    Role role = Role::user;
    QString text;
    Instant date = 0;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("id", self.id);
        field("role", self.role);
        field("text", self.text);
        field("date", self.date);
    }

    friend bool operator==(const ConversationMessage&, const ConversationMessage&) = default;
};

template <> struct EnumNames<ConversationMessage::Role>
{
    static constexpr std::array<std::string_view, 2> names{"user", "assistant"};
};

} // namespace ferrolune
