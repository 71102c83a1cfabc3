#pragma once

#include "app/workbench/WorkbenchFooter.h"
#include "app/workbench/WorkbenchPageView.h"
#include "app/workbench/WorkbenchSidebarModel.h"
#include "app/workbench/WorkbenchStore.h"

#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <set>

namespace ferrolune {

// The workbench window's content: which page the page area shows, the sidebar, the notices,
// the toast and the footer, and the navigation control's segments. It keeps no navigation state
// of its own: every intent writes the store's page fields.
class WorkbenchModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ferrolune::WorkbenchStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(ferrolune::WorkbenchSidebarModel* sidebar READ sidebar CONSTANT)
    Q_PROPERTY(int sidebarWidth READ sidebarWidth NOTIFY contentChanged)
    // The area the page area shows: a row of WorkbenchRoutes.
    Q_PROPERTY(QString pageArea READ pageArea NOTIFY contentChanged)
    Q_PROPERTY(QString pageTitle READ pageTitle NOTIFY contentChanged)
    // What the routing table names for the page area and the settings sheet: the view's file
    // (empty for the placeholder) and its properties' inputs (WorkbenchRoutes::pageView).
    Q_PROPERTY(ferrolune::WorkbenchPageView page READ page NOTIFY contentChanged)
    Q_PROPERTY(ferrolune::WorkbenchPageView settingsPage READ settingsPage NOTIFY contentChanged)
    // The sidebar entry marked, named like the area shown (WorkbenchRoutes::sidebarEntry): one
    // decision every entry reads, whatever opened the page.
    Q_PROPERTY(QString sidebarSelection READ sidebarSelection NOTIFY contentChanged)
    Q_PROPERTY(QStringList banners READ banners NOTIFY contentChanged)
    Q_PROPERTY(QString toast READ toast NOTIFY contentChanged)
    Q_PROPERTY(bool showSettings READ showSettings NOTIFY contentChanged)
    Q_PROPERTY(ferrolune::WorkbenchFooter footer READ footer NOTIFY contentChanged)
    Q_PROPERTY(QList<ferrolune::WorkbenchSegment> segments READ segments NOTIFY contentChanged)
    // The segment of the page shown; empty while the page shown is none of the segments'.
    Q_PROPERTY(QString selectedSegment READ selectedSegment NOTIFY contentChanged)

public:
    static constexpr int reminderInterval = 60'000;
    static constexpr int englishSidebarWidth = 194;
    static constexpr int sidebarWidthOtherwise = 158;

    explicit WorkbenchModel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(WorkbenchModel)

    WorkbenchStore* store() const { return m_store; }
    void setStore(WorkbenchStore* store);
    WorkbenchSidebarModel* sidebar() { return &m_sidebar; }
    const WorkbenchSidebarModel& sidebarEntries() const { return m_sidebar; }

    int sidebarWidth() const;
    QString pageArea() const;
    QString pageTitle() const;
    WorkbenchPageView page() const;
    WorkbenchPageView settingsPage() const;
    QString sidebarSelection() const;
    QStringList banners() const;
    QString toast() const;
    bool showSettings() const;
    WorkbenchFooter footer() const;
    QList<WorkbenchSegment> segments() const;
    QString selectedSegment() const;

    // One per user intent of the sidebar, the page area, the footer and the navigation control.
    Q_INVOKABLE void chooseFeature(const QString& feature);
    Q_INVOKABLE void showConnections();
    Q_INVOKABLE void showContinuity();
    Q_INVOKABLE void showGuide();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void openFeatureSettings();
    Q_INVOKABLE void openReminder();
    // A page's raw value; `board` is never offered.
    Q_INVOKABLE void selectSegment(const QString& page);
    Q_INVOKABLE void closeSettings();
    Q_INVOKABLE void settingsSheetShown();
    Q_INVOKABLE void settingsSheetDismissed();

Q_SIGNALS:
    void storeChanged();
    void contentChanged();

private:
    // The part of the store's state the window shows.
    struct Part
    {
        WorkbenchWindowState window;
        std::set<LuneFeature> enabledFeatures;
        bool showingDemoData = false;
        qsizetype sessionCount = 0;
        std::optional<QString> storageError;

        friend bool operator==(const Part&, const Part&) = default;
    };
    static Part shownPart(const WorkbenchState& state);
    void storeDidChange();
    void repairPageAfterFeatureChange();

    QPointer<WorkbenchStore> m_store;
    Part m_shown;
    WorkbenchSidebarModel m_sidebar;
    std::optional<WorkbenchPage> m_lastPage;
    std::optional<std::set<LuneFeature>> m_lastEnabled;
    QTimer m_reminderTimer;
};

} // namespace ferrolune
