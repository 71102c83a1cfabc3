/*
 * Builds a text report of three header lines and then one line per catalog agent, in catalog
 * order, made of key=value fields. Free text from the inputs passes through field(), so it cannot
 * add a line or a separator; flags, counts and enum names are written directly. An agent missing
 * from either lookup table still gets its line, filled from defaults.
 */
#include "core/connections/DirectoryConnectionCheck.h"

#include "core/model/AgentCatalog.h"
#include "core/sessions/common/AgentIntegration.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

QString truth(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

template <typename E> QString caseName(E value)
{
    // The view carries its own length and need not end in a zero, so the size is passed along.
    const std::string_view name = rawValue(value);
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QString optionalField(const std::optional<QString>& text, const QString& fallback)
{
    // The fallback stands for absent text only; text that is empty, or has nothing left after
    // filtering, gives an empty field.
    return text ? DirectoryConnectionCheck::field(*text) : fallback;
}

} // namespace

QString DirectoryConnectionCheck::field(const QString& text)
{
    constexpr qsizetype limit = 64;
    QString kept;
    qsizetype bytes = 0;
    // Whole code points keep a character that QString stores as two units together, for both its
    // category and its size.
    for (const char32_t code : text.toUcs4()) {
        const QChar::Category category = QChar::category(code);
        // Line feeds and tabs are control characters and go too. What is dropped here uses up none
        // of the limit.
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph || code == U';')
            continue;
        // The length in UTF-8: "A" takes 1 byte, "é" 2, "中" 3 and an emoji 4.
        const qsizetype size = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        // Ends before the first character that does not fit instead of cutting it. After 63 bytes
        // an "é" would make 65, so the text stays at 63 even if a one-byte character follows.
        if (bytes + size > limit)
            break;
        bytes += size;
        kept.append(QString::fromUcs4(&code, 1));
    }
    return kept;
}

QString DirectoryConnectionCheck::report(const Inputs& inputs)
{
    QStringList lines{u"Ferrolune connection check v1"_s, u"Linux: "_s + field(inputs.system),
                      u"app: "_s + optionalField(inputs.version, u"QA"_s) + u" ("_s +
                          optionalField(inputs.build, u"QA"_s) + u')'};
    for (const AgentDescriptor& descriptor : AgentCatalog::all()) {
        const AgentProvider& provider = descriptor.provider;
        const auto found = inputs.installations.constFind(provider);
        // Tells an agent without an entry from one whose entry says it was not found: the flags
        // can be false for both, but a missing entry also forces the issue to metadataUnavailable.
        const bool evidence = found != inputs.installations.constEnd();
        AgentInstallation installation;
        if (evidence)
            installation = *found;
        const auto stateFound = inputs.states.constFind(provider);
        const LocalDirectoryState state =
            stateFound != inputs.states.constEnd() ? *stateFound : LocalDirectoryState{};
        lines.append(provider.rawValue() + u": detected="_s + truth(evidence && installation.isDetected()) +
                     u"; installed="_s + truth(evidence && installation.isInstalled()) +
                     u"; commandFound="_s + truth(evidence && installation.commandFound) + u"; version="_s +
                     optionalField(installation.version, u"unknown"_s) + u"; appVersion="_s +
                     optionalField(installation.applicationVersion, u"unknown"_s) + u"; versionSource="_s +
                     caseName(installation.versionSource) + u"; versionIssue="_s +
                     caseName(evidence ? installation.versionIssue : AgentVersionIssue::metadataUnavailable) +
                     u"; versionPackage="_s + optionalField(installation.versionPackage, u"none"_s) +
                     u"; builtIn="_s + truth(AgentIntegration::supportsConnection(provider)) +
                     u"; directoryEnabled="_s + truth(state.enabled) + u"; directoryReadable="_s +
                     truth(state.connected) + u"; savedRows="_s + QString::number(state.sessions.size()) +
                     u"; skipped="_s + QString::number(state.skippedFiles) + u"; limited="_s +
                     truth(state.limited) + u"; issue="_s +
                     (state.error ? caseName(state.error->reason()) : u"none"_s));
    }
    return lines.join(u'\n');
}

} // namespace ferrolune
