#pragma once

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace ferrolune {

// A JSON value of the Codex desktop app's IPC stream, as far as the projection keeps it.
// Containers share their children, so copies are cheap; a changed copy detaches on write.
class IPCValue final
{
public:
    enum class Kind
    {
        boolean,
        number,
        string,
        array,
        object,
        null
    };

    using Array = std::vector<IPCValue>;
    using Object = std::map<QString, IPCValue>;

    IPCValue() = default;
    static IPCValue boolean(bool value);
    static IPCValue number(double value);
    static IPCValue string(QString value);
    static IPCValue array(Array elements);
    static IPCValue object(Object members);

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    bool isNull() const { return kind() == Kind::null; }

    // Each is absent for every other case.
    std::optional<bool> boolean() const;
    std::optional<double> number() const;
    std::optional<QString> string() const;
    const Array* array() const;
    const Object* object() const;

    // The member `key` of an object; absent when this is no object or has no such member.
    const IPCValue* operator[](const QString& key) const;

    // Writable contents, detached from every other copy; null when the case differs.
    Array* mutableArray();
    Object* mutableObject();

    // Structural: numbers compare as doubles, objects as maps, arrays element by element.
    friend bool operator==(const IPCValue& left, const IPCValue& right);

private:
    std::variant<bool, double, QString, std::shared_ptr<Array>, std::shared_ptr<Object>, std::monostate>
        m_value = std::monostate();
};

} // namespace ferrolune
