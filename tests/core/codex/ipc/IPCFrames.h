/*
 * Lets tests write IPC values as JSON and compare them with what the projection parser makes of a
 * frame. fromJson() converts parsed JSON recursively, value() does the same from text, and parse()
 * sends the bytes through the parser itself, whole or in pieces. PrintTo() stands in the namespace
 * of IPCValue because GoogleTest finds it there by argument-dependent lookup.
 */
#pragma once

#include "core/codex/ipc/CodexIPCProjectionParser.h"
#include "core/codex/ipc/IPCValue.h"
#include "core/json/JsonText.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>

// IPC values written as JSON, and frames fed to the projection parser in chunks.
namespace ferrolune::test::ipc {

inline IPCValue fromJson(const Json& json)
{
    switch (json.type()) {
    case Json::value_t::boolean:
        return IPCValue::boolean(json.get<bool>());
    case Json::value_t::string:
        return IPCValue::string(QString::fromStdString(json.get<std::string>()));
    case Json::value_t::array: {
        IPCValue::Array elements;
        for (const Json& element : json)
            elements.push_back(fromJson(element));
        return IPCValue::array(std::move(elements));
    }
    case Json::value_t::object: {
        IPCValue::Object members;
        for (const auto& [key, member] : json.items())
            members.emplace(QString::fromStdString(key), fromJson(member));
        return IPCValue::object(std::move(members));
    }
    case Json::value_t::null:
        return IPCValue();
    // Signed, unsigned and floating-point numbers are separate JSON types and all end up here as
    // double, so an integer beyond 2^53 may be rounded.
    default:
        return IPCValue::number(json.get<double>());
    }
}

inline IPCValue value(std::string_view json)
{
    return fromJson(parseJson(json));
}

// The frame fed in chunks of `chunk` bytes (the whole frame at once when 0).
inline IPCValue parse(std::string_view frame, std::size_t chunk = 0)
{
    CodexIPCProjectionParser parser;
    if (chunk == 0)
        chunk = std::max<std::size_t>(frame.size(), 1);
    // A frame of 10 bytes in chunks of 4 is fed as 4, 4 and 2, because substr() stops at the end.
    // An empty frame feeds nothing and goes straight to finish().
    for (std::size_t at = 0; at < frame.size(); at += chunk)
        parser.feed(QByteArrayView(frame.substr(at, chunk)));
    return parser.finish();
}

} // namespace ferrolune::test::ipc

namespace ferrolune {

// Failure messages show the value as JSON-like text.
inline void PrintTo(const IPCValue& value, std::ostream* out)
{
    // Each accessor is dereferenced only under its own kind.
    switch (value.kind()) {
    case IPCValue::Kind::boolean:
        *out << (*value.boolean() ? "true" : "false");
        break;
    case IPCValue::Kind::number:
        *out << *value.number();
        break;
    // Quotes and backslashes inside the string are not escaped, so the output is for reading and
    // not for parsing back.
    case IPCValue::Kind::string:
        *out << '"' << value.string()->toStdString() << '"';
        break;
    case IPCValue::Kind::array: {
        *out << '[';
        // Empty before the first element and a comma from then on, so no comma trails.
        const char* separator = "";
        for (const IPCValue& element : *value.array()) {
            *out << separator;
            PrintTo(element, out);
            separator = ",";
        }
        *out << ']';
        break;
    }
    case IPCValue::Kind::object: {
        *out << '{';
        const char* separator = "";
        for (const auto& [key, member] : *value.object()) {
            *out << separator << '"' << key.toStdString() << "\":";
            PrintTo(member, out);
            separator = ",";
        }
        *out << '}';
        break;
    }
    case IPCValue::Kind::null:
        *out << "null";
        break;
    }
}

} // namespace ferrolune
