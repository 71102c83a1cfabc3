/*
 * Builds, reads and compares values of a variant whose array and object cases are shared pointers.
 * Copying a value copies just the pointer, so several values can see one container; the mutable
 * accessors make it private before handing out a writable pointer. The kind is the variant's
 * index, so the enumerators and the variant's alternatives must keep the same order.
 */
#include "core/codex/ipc/IPCValue.h"

namespace ferrolune {

namespace {

// A shared container about to change gets a copy of its own first.
template <typename T> T* detached(std::shared_ptr<T>& shared)
{
    // The copy is one level deep: nested containers stay shared until they are reached through
    // their own mutable accessors. With two holders the count is 2, so this one gets a new
    // container and the other keeps the old; a second call finds 1 and copies nothing.
    if (shared.use_count() != 1)
        shared = std::make_shared<T>(*shared);
    return shared.get();
}

} // namespace

IPCValue IPCValue::boolean(bool value)
{
    IPCValue result;
    result.m_value = value;
    return result;
}

IPCValue IPCValue::number(double value)
{
    IPCValue result;
    result.m_value = value;
    return result;
}

IPCValue IPCValue::string(QString value)
{
    IPCValue result;
    result.m_value = std::move(value);
    return result;
}

IPCValue IPCValue::array(Array elements)
{
    IPCValue result;
    result.m_value = std::make_shared<Array>(std::move(elements));
    return result;
}

IPCValue IPCValue::object(Object members)
{
    IPCValue result;
    result.m_value = std::make_shared<Object>(std::move(members));
    return result;
}

std::optional<bool> IPCValue::boolean() const
{
    if (const bool* value = std::get_if<bool>(&m_value))
        return *value;
    return std::nullopt;
}

std::optional<double> IPCValue::number() const
{
    if (const double* value = std::get_if<double>(&m_value))
        return *value;
    return std::nullopt;
}

std::optional<QString> IPCValue::string() const
{
    if (const QString* value = std::get_if<QString>(&m_value))
        return *value;
    return std::nullopt;
}

const IPCValue::Array* IPCValue::array() const
{
    const auto* shared = std::get_if<std::shared_ptr<Array>>(&m_value);
    return shared ? shared->get() : nullptr;
}

const IPCValue::Object* IPCValue::object() const
{
    const auto* shared = std::get_if<std::shared_ptr<Object>>(&m_value);
    return shared ? shared->get() : nullptr;
}

const IPCValue* IPCValue::operator[](const QString& key) const
{
    const Object* members = object();
    if (!members)
        return nullptr;
    const auto found = members->find(key);
    return found == members->end() ? nullptr : &found->second;
}

IPCValue::Array* IPCValue::mutableArray()
{
    // Do not write through the returned pointer after copying this value: the copy shares the
    // container again and would change too.
    auto* shared = std::get_if<std::shared_ptr<Array>>(&m_value);
    return shared ? detached(*shared) : nullptr;
}

IPCValue::Object* IPCValue::mutableObject()
{
    auto* shared = std::get_if<std::shared_ptr<Object>>(&m_value);
    return shared ? detached(*shared) : nullptr;
}

bool operator==(const IPCValue& left, const IPCValue& right)
{
    if (left.kind() != right.kind())
        return false;
    switch (left.kind()) {
    case IPCValue::Kind::array:
        // Copies that still share a container are equal without walking it.
        return left.array() == right.array() || *left.array() == *right.array();
    case IPCValue::Kind::object:
        return left.object() == right.object() || *left.object() == *right.object();
    // Containers must not get here, since the variant would compare their pointers by address.
    default:
        return left.m_value == right.m_value;
    }
}

} // namespace ferrolune
