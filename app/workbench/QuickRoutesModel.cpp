/*
 * Offers a fixed table of agent folders and files below the home directory as a searchable list.
 * The constructor, a language switch, a new store, a new query and a repeated check all end in
 * redraw, which filters the table, tests each remaining place on disk and updates the rows. The
 * relative path is the key throughout: it identifies a row, is what open and copy take, and is
 * what a refused opening is stored under. Opening and copying go through the store, while listing
 * works without one.
 */
#include "app/workbench/QuickRoutesModel.h"

#include "app/store/UrlOpenerInterface.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace ferrolune {

using namespace Qt::StringLiterals;

QuickRoutesModel::QuickRoutesModel(QObject* parent)
    : QAbstractListModel(parent), m_routes(allRoutes()),
      m_exists([](const QString& path) { return QFileInfo::exists(path); })
{
    // Route names are stored as finished text, so a language switch has to build them anew; the
    // paths stay equal, and redraw therefore updates the rows in place.
    connect(&LuneLocalization::shared(), &LuneLocalization::languageDidChange, this, [this] {
        m_routes = allRoutes();
        redraw();
    });
    // Needs m_routes and m_exists, which the initializer list has already set.
    redraw();
}

QList<QuickRoutesModel::Route> QuickRoutesModel::allRoutes()
{
    const QString skills = u"Skills"_s;
    // Each relative path must stay unique, since rows and refusals are told apart by it alone.
    return {
        {AgentProvider::codex, skills, u".codex/skills"_s},
        {AgentProvider::codex, LuneL(u"插件"_s), u".codex/plugins"_s},
        {AgentProvider::codex, LuneL(u"配置"_s), u".codex/config.toml"_s},
        {AgentProvider::codex, LuneL(u"会话文件"_s), u".codex/sessions"_s},
        {AgentProvider::claude, skills, u".claude/skills"_s},
        {AgentProvider::claude, LuneL(u"Agent 配置"_s), u".claude/agents"_s},
        {AgentProvider::claude, LuneL(u"命令"_s), u".claude/commands"_s},
        {AgentProvider::claude, LuneL(u"规则"_s), u".claude/rules"_s},
        {AgentProvider::claude, LuneL(u"设置"_s), u".claude/settings.json"_s},
        {AgentProvider::claude, LuneL(u"项目"_s), u".claude/projects"_s},
        {AgentProvider::workBuddy, LuneL(u"本机目录"_s), u".workbuddy"_s},
        {AgentProvider::codeBuddy, LuneL(u"设置"_s), u".codebuddy/settings.json"_s},
        {AgentProvider::codeBuddy, LuneL(u"项目"_s), u".codebuddy/projects"_s},
    };
}

void QuickRoutesModel::setStore(WorkbenchStore* store)
{
    if (m_store == store)
        return;
    m_store = store;
    // Removing the store keeps the last check time, but checkedText then leaves the time out.
    if (m_store)
        m_checkedAt = m_store->now();
    redraw();
    Q_EMIT storeChanged();
}

void QuickRoutesModel::setQuery(const QString& query)
{
    if (m_query == query)
        return;
    m_query = query;
    // No signal of its own is needed: redraw ends with pageChanged, which also announces the
    // query.
    redraw();
}

void QuickRoutesModel::setExistenceTest(std::function<bool(const QString&)> exists)
{
    // Must hold a callable: redraw calls it for each listed place, and an empty std::function
    // throws.
    m_exists = std::move(exists);
    redraw();
}

QString QuickRoutesModel::absolutePath(const QString& relativePath) const
{
    return QDir::homePath() + u'/' + relativePath;
}

void QuickRoutesModel::redraw()
{
    QList<Row> rows;
    // The agent name, place name and path are joined without separators, so a match may run across
    // them. The query ".claude/s", for example, fits the paths of .claude/skills and
    // .claude/settings.json.
    for (const Route& route : std::as_const(m_routes)) {
        // The query is not trimmed: a space matches only where a name holds one.
        const QString text = route.provider.name() + route.name + route.relativePath;
        if (!m_query.isEmpty() && !text.contains(m_query, Qt::CaseInsensitive))
            continue;
        rows.append({route, m_exists(absolutePath(route.relativePath))});
    }
    // The same places in the same order (a language switch, a new check) change in place, so
    // the rows' delegates stay where a layout holds them.
    const bool samePlaces = std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(), m_rows.cend(),
                                       [](const Row& left, const Row& right) {
                                           // Given both ends, std::equal also reports lists of
                                           // different length as unequal. Going from ".codex/p" to
                                           // ".codex/pl" leaves .codex/plugins alone in the list
                                           // and updates in place; going on to ".codex/s" brings
                                           // other places and resets the model.
                                           return left.route.relativePath == right.route.relativePath;
                                       });
    if (samePlaces) {
        m_rows = std::move(rows);
        // An empty list that stays empty has no first or last index to announce.
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(static_cast<int>(m_rows.size()) - 1));
    } else {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    Q_EMIT pageChanged();
}

QString QuickRoutesModel::checkedText() const
{
    return LuneL(u"检查于 "_s) + (m_store ? m_store->state().settings.clockText(m_checkedAt) : QString());
}

void QuickRoutesModel::checkAgain()
{
    if (m_store)
        m_checkedAt = m_store->now();
    redraw();
}

void QuickRoutesModel::open(const QString& relativePath)
{
    const QString path = absolutePath(relativePath);
    // Existence is tested again, since the place may have gone since the last redraw. A missing
    // place and a missing store both give an already answered task with the same message, so the
    // line below treats them like a refusal by the desktop.
    QCoro::Task<std::optional<QString>> opening =
        m_exists(path) && m_store ? m_store->quickRoutes().openUrl(QUrl::fromLocalFile(path))
                                  : UrlOpenerInterface::answered(LuneL(u"目录暂不可用，请重新检查。"_s));
    // The redraw makes views read RefusalRole again; it also repeats the existence tests.
    m_refusal.follow(std::move(opening), this, relativePath, [this] { redraw(); });
}

void QuickRoutesModel::copy(const QString& relativePath)
{
    // Copies the path whether or not the place exists.
    if (m_store)
        m_store->quickRoutes().copyText(absolutePath(relativePath));
}

int QuickRoutesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant QuickRoutesModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case RelativePathRole:
        return row.route.relativePath;
    case ProviderIdRole:
        return row.route.provider.rawValue();
    case TitleRole:
        return row.route.provider.name() + u" · "_s + row.route.name;
    case PathTextRole:
        return u"~/"_s + row.route.relativePath;
    case ExistsRole:
        return row.exists;
    case RefusalRole:
        // Looked up by path, not by row number, so the text stays with its place when a query
        // moves the rows.
        return m_refusal.text(row.route.relativePath);
    default:
        return {};
    }
}

QHash<int, QByteArray> QuickRoutesModel::roleNames() const
{
    return {{RelativePathRole, "relativePath"}, {ProviderIdRole, "providerId"}, {TitleRole, "title"},
            {PathTextRole, "pathText"},         {ExistsRole, "exists"},         {RefusalRole, "refusal"}};
}

} // namespace ferrolune
