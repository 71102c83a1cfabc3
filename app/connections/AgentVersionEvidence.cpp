/*
 * Puts an installation record into display lines for the details sheet. lines() first asks where
 * the version came from, then adds CLI lines, an issue and a desktop line as the record allows,
 * and closes with a note once any version is known.
 */
#include "app/connections/AgentVersionEvidence.h"

#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"
#include "core/model/AgentCatalog.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

QString versionLine(const QString& prefix, const std::optional<QString>& version)
{
    // A missing version reads as unknown instead of dropping the line.
    return LuneL(prefix) + version.value_or(LuneL(u"未知"_s));
}

} // namespace

QString AgentVersionEvidence::issueText(AgentVersionIssue issue)
{
    QString text;
    switch (issue) {
    case AgentVersionIssue::none:
        return {};
    case AgentVersionIssue::notFound:
        text = u"未发现本机 CLI 安装；已有数据不代表 CLI 已安装。"_s;
        break;
    case AgentVersionIssue::metadataUnavailable:
        text = u"已发现命令，但暂时无法从安装元数据确认版本。"_s;
        break;
    case AgentVersionIssue::invalidMetadata:
        text = u"安装版本信息无法识别，暂不据此判断兼容性。"_s;
        break;
    case AgentVersionIssue::unsafePath:
        text = u"安装路径未通过读取检查，版本暂未知。"_s;
        break;
    case AgentVersionIssue::accessDenied:
        text = u"无法读取安装版本信息，请检查当前用户的访问权限。"_s;
        break;
    case AgentVersionIssue::multipleInstallations:
        text = u"发现多个 CLI 安装，无法确认实际使用的版本。"_s;
        break;
    }
    // The cases above hold untranslated source text; this one lookup turns it into the current
    // language.
    return LuneLocalization::shared().display(text);
}

QStringList AgentVersionEvidence::lines(const std::optional<AgentInstallation>& installation)
{
    if (!installation)
        return {};
    const QString desktop = u"桌面 App 版本："_s;
    QStringList lines;
    if (installation->versionSource == AgentVersionSource::applicationBundle) {
        // With this source the record's `version` is the desktop application's own, so it takes
        // the desktop label and no CLI or issue line is written.
        lines.append(versionLine(desktop, installation->version));
    } else {
        // A directory agent with a CLI reports that CLI's version even where its command is not found.
        const AgentDescriptor agent = AgentCatalog::descriptor(installation->provider);
        const bool directoryCLI = agent.reader == AgentDescriptor::Reader::sessionDirectory &&
                                  !agent.versionSources.commands.isEmpty();
        if (installation->commandFound || directoryCLI) {
            lines.append(versionLine(u"CLI 版本："_s, installation->version));
            // The issue explains the CLI line above it, so it appears only together with that
            // line.
            if (installation->versionIssue != AgentVersionIssue::none)
                lines.append(issueText(installation->versionIssue));
        }
        // Independent of the CLI branch. A found command with version 1.2.0 and no issue, plus an
        // application without a version, gives three lines: CLI 1.2.0, desktop unknown, and the
        // closing note.
        if (installation->applicationFound)
            lines.append(versionLine(desktop, installation->applicationVersion));
    }
    if (installation->version || installation->applicationVersion)
        lines.append(LuneL(u"版本来自本机安装元数据；连接、登录和额度需分别验证。"_s));
    return lines;
}

} // namespace ferrolune
