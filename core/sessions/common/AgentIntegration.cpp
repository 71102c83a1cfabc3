/*
 * Turns an agent's catalog descriptor and a given environment into the places where its data lies,
 * and into what its connection card may say. Data roots come from an override variable, or else
 * from default paths under a base directory; a relative database override is then resolved against
 * the first of those roots. An unusable root yields an empty list, while an unusable database
 * value throws. The card texts promise account usage only if the descriptor has that quota and the
 * configured endpoints read it.
 */
#include "core/sessions/common/AgentIntegration.h"

#include "core/localization/LuneL.h"
#include "core/model/AgentCatalog.h"
#include "core/model/ProjectWorkspace.h"
#include "core/sessions/common/LocalDirectoryError.h"
#include "core/sessions/common/SessionText.h"
#include "core/usage/AccountUsageEndpoints.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

QString under(const QString& base, const QString& relative)
{
    return ProjectWorkspace::standardizedPath(base + u'/' + relative);
}

} // namespace

// The checks see the value as given, before standardizedPath could resolve a dot piece away. The
// length limit counts UTF-8 bytes.
std::optional<QString> AgentIntegration::absoluteRoot(const QString& value)
{
    if (!value.startsWith(u'/') || value == u"/" || value.toUtf8().size() > 4095 ||
        SessionText::holdsControlOrFormat(value) || SessionText::holdsDotPiece(value))
        return std::nullopt;
    return ProjectWorkspace::standardizedPath(value);
}

QStringList AgentIntegration::dataRoots(const AgentProvider& provider, const QString& home,
                                        const Environment& environment)
{
    const AgentDataRoots rules = AgentCatalog::descriptor(provider).dataRoots;
    // One override variable (the first that counts) decides alone.
    for (const QString& name : rules.overrideVariables) {
        QString value = environment.value(name);
        if (rules.trimsOverride)
            value = value.trimmed();
        // Unset and empty variables both fall through to the next name. With trimsOverride a value
        // of spaces does too; without it, that value counts and is refused as not absolute.
        if (value.isEmpty())
            continue;
        // An unusable override gives no roots instead of the defaults, so readers do not turn to a
        // directory the variable did not name.
        const auto root = absoluteRoot(value);
        return root ? QStringList{*root} : QStringList{};
    }
    QString base = under(home, rules.defaultBase);
    // Replaces only the base: with the variable at /data, a default of x becomes /data/x. A
    // relative value gives no roots at all.
    if (const QString value = environment.value(rules.baseVariable);
        !rules.baseVariable.isEmpty() && !value.isEmpty()) {
        const auto root = absoluteRoot(value);
        if (!root)
            return {};
        base = *root;
    }
    QStringList roots;
    for (const QString& relative : rules.defaults)
        roots.append(under(base, relative));
    // macOS's sandbox moves the agent's files to its last default root.
    if (rules.sandboxUsesLastRoot && environment.value(u"SANDBOX"_s) == u"sandbox-exec" && !roots.isEmpty())
        return {roots.last()};
    return roots;
}

std::optional<QString> AgentIntegration::databaseOverride(const AgentProvider& provider, const QString& home,
                                                          const Environment& environment)
{
    const QString variable = AgentCatalog::descriptor(provider).dataRoots.databaseVariable;
    // An empty variable name means the agent has no such variable and is treated as unset. A
    // variable that is set but empty is found here and refused below, whereas dataRoots passes
    // over an empty one.
    const auto found = variable.isEmpty() ? environment.cend() : environment.constFind(variable);
    if (found == environment.cend())
        return std::nullopt;
    const QString& value = *found;
    const auto refuse = [] {
        return LocalDirectoryError(LocalDirectoryError::Case::unsupportedDatabaseLocation);
    };
    if (value.isEmpty() || value == u":memory:" || value.endsWith(u'/') || value.toUtf8().size() > 4095 ||
        SessionText::holdsControlOrFormat(value) || SessionText::holdsDotPiece(value))
        throw refuse();
    // Returned as written, without standardizing. Since this comes before the colon test,
    // /data/a:b.db is accepted while file:b.db is refused.
    if (value.startsWith(u'/'))
        return value;
    if (value.contains(u':'))
        throw refuse();
    // A relative name needs a root: b.db with a first root of /data/agent gives /data/agent/b.db.
    // Without any root the value is refused.
    const QStringList roots = dataRoots(provider, home, environment);
    if (roots.isEmpty())
        throw refuse();
    return roots.first() + u'/' + value;
}

std::optional<QString> AgentIntegration::openCodeDatabaseOverride(const QString& home,
                                                                  const Environment& environment)
{
    return databaseOverride(AgentProvider::openCode, home, environment);
}

const QList<AgentProvider>& AgentIntegration::directoryProviders()
{
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const QList<AgentProvider> providers = AgentCatalog::inOrder(&AgentDescriptor::directoryOrder);
    return providers;
}

bool AgentIntegration::supportsConnection(const AgentProvider& provider)
{
    return AgentCatalog::descriptor(provider).supportsConnection();
}

bool AgentIntegration::readsAccountUsage(const AgentProvider& provider)
{
    return AgentCatalog::descriptor(provider).quota == AgentDescriptor::Quota::accountUsage &&
           AccountUsageEndpoints::configured().reads(provider);
}

QString AgentIntegration::capabilities(const AgentProvider& provider)
{
    const AgentDescriptor& agent = AgentCatalog::descriptor(provider);
    // An empty alternative text means the agent has just one wording, which is then used without
    // asking about the quota.
    const bool promised = agent.capabilityWithoutQuota.isEmpty() || readsAccountUsage(provider);
    return LuneL(promised ? agent.capability : agent.capabilityWithoutQuota);
}

QString AgentIntegration::explanation(const AgentProvider& provider)
{
    const AgentDescriptor& agent = AgentCatalog::descriptor(provider);
    const bool promised = agent.explanationWithoutQuota.isEmpty() || readsAccountUsage(provider);
    const QString& text = promised ? agent.explanation : agent.explanationWithoutQuota;
    // An empty text stays empty and is not looked up, so an agent may have no explanation line.
    return text.isEmpty() ? QString() : LuneL(text, provider.name());
}

} // namespace ferrolune
