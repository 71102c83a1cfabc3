#include "app/tools/LuneSavedViewsPage.h"

#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"
#include "core/tools/LuneLocalToolValidation.h"

#include <QCoroTask>
#include <QDir>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

QList<LuneSavedPaneRow> panesOf(const LuneSavedView& view, const std::optional<QString>& blankCommand)
{
    QList<LuneSavedPaneRow> panes;
    for (const LuneSavedPane& pane : view.panes) {
        const QString command = pane.command.isEmpty() && blankCommand ? *blankCommand : pane.command;
        panes.append({.directory = pane.directory, .command = command});
    }
    return panes;
}

} // namespace

LuneSavedViewsPage::LuneSavedViewsPage(LuneSavedViewsService& service, QObject* parent)
    : QAbstractListModel(parent), m_service(&service), m_editorPanes(this)
{
    connect(m_service, &LuneSavedViewsService::changed, this, &LuneSavedViewsPage::refresh);
    // Rows hold no interface text, so a switch keeps them and their delegates: only the
    // status, error and preview texts follow it.
    connect(&LuneLocalization::shared(), &LuneLocalization::revisionChanged, this, [this] {
        Q_EMIT stateChanged();
        Q_EMIT previewChanged();
    });
    refresh();
}

int LuneSavedViewsPage::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_listed.size());
}

QVariant LuneSavedViewsPage::data(const QModelIndex& index, int role) const
{
    const LuneSavedView* view = listed(index.row());
    if (!view || index.parent().isValid())
        return {};
    switch (role) {
    case NameRole:
        return view->name;
    case DeletedRole:
        return view->deletedAt.has_value();
    case PanesRole:
        return QVariant::fromValue(panesOf(*view, std::nullopt));
    default:
        return {};
    }
}

QHash<int, QByteArray> LuneSavedViewsPage::roleNames() const
{
    return {{NameRole, "name"}, {DeletedRole, "deleted"}, {PanesRole, "panes"}};
}

void LuneSavedViewsPage::refresh()
{
    beginResetModel();
    m_listed.clear();
    for (const LuneSavedView& view : m_service ? m_service->views() : QList<LuneSavedView>()) {
        if (view.deletedAt.has_value() == m_showingDeleted)
            m_listed.append(view);
    }
    endResetModel();
    Q_EMIT stateChanged();
}

const LuneSavedView* LuneSavedViewsPage::listed(int row) const
{
    return row >= 0 && row < m_listed.size() ? &m_listed.at(row) : nullptr;
}

LuneSavedPane LuneSavedViewsPage::homePane()
{
    return LuneSavedPane{QUuid::createUuid(), QDir::homePath(), {}};
}

void LuneSavedViewsPage::setShowingDeleted(bool showing)
{
    if (showing == m_showingDeleted)
        return;
    m_showingDeleted = showing;
    refresh();
}

QString LuneSavedViewsPage::errorText() const
{
    return m_service && m_service->error() ? LuneLocalization::shared().display(*m_service->error())
                                           : QString();
}

QString LuneSavedViewsPage::statusText() const
{
    return m_service && m_service->status() ? LuneLocalization::shared().display(*m_service->status())
                                            : QString();
}

QString LuneSavedViewsPage::emptyText() const
{
    if (!m_listed.isEmpty())
        return {};
    return m_showingDeleted ? LuneL(u"没有已删除的工作区"_s) : LuneL(u"还没有保存的工作区"_s);
}

bool LuneSavedViewsPage::terminalAvailable() const
{
    return m_service && m_service->terminalAvailable();
}

bool LuneSavedViewsPage::canOpen() const
{
    return m_service && !m_service->opening() && m_service->terminalAvailable();
}

void LuneSavedViewsPage::setEditorName(const QString& name)
{
    if (!m_editing || m_editing->name == name)
        return;
    m_editing->name = name;
    Q_EMIT editorChanged();
}

bool LuneSavedViewsPage::canAddPane() const
{
    return m_editing && m_editorPanes.panes().size() < LuneLocalToolValidation::maximumPanes;
}

bool LuneSavedViewsPage::canRemovePane() const
{
    return m_editing && m_editorPanes.panes().size() != 1;
}

QString LuneSavedViewsPage::previewTitle() const
{
    return m_previewing ? LuneL(u"打开 {0}"_s, m_previewing->name) : QString();
}

QList<LuneSavedPaneRow> LuneSavedViewsPage::previewPanes() const
{
    return m_previewing ? panesOf(*m_previewing, LuneL(u"不执行附加命令"_s)) : QList<LuneSavedPaneRow>();
}

void LuneSavedViewsPage::add()
{
    m_editing = LuneSavedView{QUuid::createUuid(), {}, {}, std::nullopt};
    m_editorPanes.reset({homePane()});
    Q_EMIT editorChanged();
}

void LuneSavedViewsPage::edit(int row)
{
    if (const LuneSavedView* view = listed(row)) {
        m_editing = *view;
        m_editorPanes.reset(view->panes);
        Q_EMIT editorChanged();
    }
}

void LuneSavedViewsPage::remove(int row)
{
    if (const LuneSavedView* view = listed(row); view && m_service) {
        LuneSavedView deleted = *view;
        deleted.deletedAt = currentInstant();
        m_service->save(deleted);
    }
}

void LuneSavedViewsPage::restore(int row)
{
    if (const LuneSavedView* view = listed(row); view && m_service) {
        LuneSavedView restored = *view;
        restored.deletedAt.reset();
        m_service->save(restored);
    }
}

void LuneSavedViewsPage::preview(int row)
{
    if (const LuneSavedView* view = listed(row)) {
        m_previewing = *view;
        Q_EMIT previewChanged();
    }
}

void LuneSavedViewsPage::confirmPreview()
{
    if (!m_previewing || !m_service)
        return;
    LuneSavedView view = std::move(*m_previewing);
    m_previewing.reset();
    Q_EMIT previewChanged();
    // The opening reports through the service alone; nothing here waits for it.
    QCoro::connect(m_service->open(std::move(view)), this, [] {});
}

void LuneSavedViewsPage::cancelPreview()
{
    m_previewing.reset();
    Q_EMIT previewChanged();
}

void LuneSavedViewsPage::reload()
{
    if (m_service)
        m_service->reload();
}

void LuneSavedViewsPage::setPaneDirectory(int pane, const QString& directory)
{
    if (m_editing)
        m_editorPanes.setDirectory(pane, directory);
}

void LuneSavedViewsPage::setPaneCommand(int pane, const QString& command)
{
    if (m_editing)
        m_editorPanes.setCommand(pane, command);
}

void LuneSavedViewsPage::addPane()
{
    if (!canAddPane())
        return;
    m_editorPanes.append(homePane());
    Q_EMIT editorChanged();
}

void LuneSavedViewsPage::removePane(int pane)
{
    if (!canRemovePane() || pane < 0 || pane >= m_editorPanes.panes().size())
        return;
    m_editorPanes.removeId(m_editorPanes.panes().at(pane).id);
    Q_EMIT editorChanged();
}

void LuneSavedViewsPage::saveEditor()
{
    if (!m_editing || !m_service)
        return;
    LuneSavedView view = *m_editing;
    view.panes = m_editorPanes.panes();
    if (m_service->save(view))
        cancelEditor();
}

void LuneSavedViewsPage::cancelEditor()
{
    m_editing.reset();
    m_editorPanes.reset({});
    Q_EMIT editorChanged();
}

} // namespace ferrolune
