#pragma once

#include <QString>
#include <QStringList>

namespace ferrolune {

// Where an agent keeps its data: rules over the home directory and the environment, resolved by
// AgentIntegration::dataRoots. An agent with no default roots keeps nothing Ferrolune reads.
struct AgentDataRoots
{
    // The first of these variables that is set and not empty names the one root, alone.
    QStringList overrideVariables{};
    // Whether the override variables count only after trimming white space.
    bool trimsOverride = false;
    // A variable whose absolute value replaces defaultBase.
    QString baseVariable{};
    // The base of the default roots, relative to the home (empty: the home itself).
    QString defaultBase{};
    // The default roots, relative to the base, in the order readers try them.
    QStringList defaults{};
    // Under SANDBOX=sandbox-exec only the last default root is used.
    bool sandboxUsesLastRoot = false;
    // A variable naming the agent's database file, which then stands for its data.
    QString databaseVariable{};

    bool isEmpty() const { return defaults.isEmpty() && overrideVariables.isEmpty(); }

    friend bool operator==(const AgentDataRoots&, const AgentDataRoots&) = default;
};

} // namespace ferrolune
