// The quick commands and terminal workspaces pages under Qt Quick Test, with screenshots.
#include "app/design/LuneAppearanceStore.h"
#include "app/tools/LuneQuickActionsPage.h"
#include "app/tools/LuneSavedViewsPage.h"
#include "core/localization/LuneLocalization.h"
#include "testsupport/BuildPaths.h"

#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QTemporaryDir>
#include <QtQuickTest>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(Ferrolune_ToolsPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_DesignPlugin)

namespace ferrolune {
namespace {

using namespace Qt::StringLiterals;

// What the QML tests ask of C++: pages over services in temporary data directories, the
// language and appearance, where PNGs go.
class ToolsTestObjects final : public QObject
{
    Q_OBJECT

public:
    // Saved commands: a long one, a finished one with output (run to its end), one deleted.
    Q_INVOKABLE ferrolune::LuneQuickActionsPage* quickPage(bool withRuns)
    {
        auto service = std::make_unique<LuneQuickActionsService>(newDirectory());
        const LuneQuickAction sleeper{
            QUuid::createUuid(), u"开发服务器 dev server"_s, u"sleep 100"_s, u"/tmp"_s, {}};
        const LuneQuickAction lister{
            QUuid::createUuid(), u"列出文件 list"_s, u"printf 'hi\\n'; ls /\nprintf '结束\\n'"_s, u"/"_s, {}};
        LuneQuickAction deleted{QUuid::createUuid(), u"旧命令 old"_s, u"true"_s, u"/"_s, 3};
        service->save(sleeper);
        service->save(lister);
        service->save(deleted);
        if (withRuns) {
            service->run(lister);
            while (service->running(lister.id))
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        auto* page = new LuneQuickActionsPage(*service, this);
        m_services.push_back(std::move(service));
        return page;
    }

    // Saved workspaces: two panes, one with a command; a terminal found or not.
    Q_INVOKABLE ferrolune::LuneSavedViewsPage* viewsPage(bool terminal)
    {
        LuneSavedViewsService::TerminalFinder finder =
            [terminal]() -> std::optional<TerminalLauncher::Terminal> {
            if (!terminal)
                return std::nullopt;
            return TerminalLauncher::Terminal{u"/usr/bin/xterm"_s, {u"-e"_s}};
        };
        auto service = std::make_unique<LuneSavedViewsService>(newDirectory(), finder);
        service->save(LuneSavedView{QUuid::createUuid(),
                                    u"前端与后端 web"_s,
                                    {{QUuid::createUuid(), u"/srv/app/frontend"_s, u"npm run dev"_s},
                                     {QUuid::createUuid(), u"/srv/app/backend"_s, {}}},
                                    {}});
        service->save(LuneSavedView{QUuid::createUuid(),
                                    u"日志 logs"_s,
                                    {{QUuid::createUuid(), u"/var/log"_s, u"tail -f syslog"_s}},
                                    {}});
        auto* page = new LuneSavedViewsPage(*service, this);
        m_views.push_back(std::move(service));
        return page;
    }

    // Two saved workspaces of two panes in temporary folders, opened by the tests' terminal,
    // which runs each window's script without a window.
    Q_INVOKABLE ferrolune::LuneSavedViewsPage* openingPage()
    {
        const QString fake = QString::fromStdString(test::testDataDirectory() + "/tools/fake-terminal");
        auto service = std::make_unique<LuneSavedViewsService>(newDirectory(), [fake] {
            return TerminalLauncher::Terminal{fake, {u"-e"_s}};
        });
        for (const QString& name : {u"前端与后端 web"_s, u"文档 docs"_s}) {
            const QString folder = newDirectory();
            service->save(
                LuneSavedView{QUuid::createUuid(),
                              name,
                              {{QUuid::createUuid(), folder, u"true"_s}, {QUuid::createUuid(), folder, {}}},
                              {}});
        }
        auto* page = new LuneSavedViewsPage(*service, this);
        m_views.push_back(std::move(service));
        return page;
    }

    // The listed workspace `name` as the page's model gives it: directory and command of each pane.
    Q_INVOKABLE QStringList savedPanes(ferrolune::LuneSavedViewsPage* page, const QString& name) const
    {
        for (int row = 0; row < page->rowCount(); ++row) {
            const QModelIndex index = page->index(row);
            if (index.data(LuneSavedViewsPage::NameRole).toString() != name)
                continue;
            QStringList fields;
            for (const LuneSavedPaneRow& pane :
                 index.data(LuneSavedViewsPage::PanesRole).value<QList<LuneSavedPaneRow>>())
                fields << pane.directory << pane.command;
            return fields;
        }
        return {};
    }

    Q_INVOKABLE void setEnglish(bool english)
    {
        LuneLocalization::shared().setSelection(english ? LuneLanguage::english
                                                        : LuneLanguage::simplifiedChinese);
    }

    Q_INVOKABLE void setDark(bool dark)
    {
        LuneAppearanceStore::shared().setSelection(dark ? LuneAppearance::black : LuneAppearance::glass);
    }

    Q_INVOKABLE QString screenshotPath(const QString& name) const
    {
        return QString::fromStdString(test::screenshotDirectory()) + u'/' + name + u".png"_s;
    }

private:
    QString newDirectory()
    {
        m_directories.push_back(std::make_unique<QTemporaryDir>());
        return m_directories.back()->path();
    }

    std::vector<std::unique_ptr<QTemporaryDir>> m_directories;
    std::vector<std::unique_ptr<LuneQuickActionsService>> m_services;
    std::vector<std::unique_ptr<LuneSavedViewsService>> m_views;
};

class Setup final : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(u"qrc:/qt/qml"_s);
        // Only the tests hand QML objects this way; the application passes its own in.
        qmlRegisterSingletonInstance("Ferrolune.ToolsTests", 1, 0, "TestObjects", &m_objects);
    }

private:
    ToolsTestObjects m_objects;
};

} // namespace
} // namespace ferrolune

QUICK_TEST_MAIN_WITH_SETUP(tools_quick, ferrolune::Setup)

#include "ToolsQuickTest.moc"
