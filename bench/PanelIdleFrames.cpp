// Counts the frames the resident strip draws while nothing changes: the strip over the fake
// store without running tasks, in an offscreen window, for the given seconds (default 60).
// With "live" one task runs: its activity indicator waves at a bounded rate.
// Prints the frame count and the peak resident memory. Targets: about zero frames; with a live
// task at most 15 a second.

#include "bench/support/PeakMemory.h"
#include "tests/testsupport/panel/FakePanelStore.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextStream>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <memory>

Q_IMPORT_QML_PLUGIN(Ferrolune_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_DesignPlugin)

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication application(argc, argv);
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 60;
    const bool live = argc > 2 && QString::fromLocal8Bit(argv[2]) == u"live"_s;

    ferrolune::test::FakePanelStore store;
    store.setDemo(false);
    store.setTasks([live](ferrolune::Instant now) {
        QList<ferrolune::LiveTaskDetail> tasks;
        if (live) {
            ferrolune::LiveTaskDetail task =
                ferrolune::test::FakePanelStore::runningTask(u"t"_s, u"codex"_s, u"build"_s, now - 5);
            task.expiresAt = now + 3600;
            tasks.append(task);
        }
        return tasks;
    });

    QQmlEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_s);
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import Ferrolune.Panel
CompactPanelView {
    id: root
    required property var store
    model: CompactPanelModel {
        store: root.store
    }
}
)",
                      QUrl(u"qrc:/idle.qml"_s));
    if (!component.isReady()) {
        QTextStream(stderr) << component.errorString();
        return 1;
    }
    std::unique_ptr<QObject> root(component.createWithInitialProperties(
        {{u"store"_s, QVariant::fromValue(static_cast<QObject*>(&store))}}));
    QQuickWindow window;
    window.resize(680, 40);
    auto* item = qobject_cast<QQuickItem*>(root.get());
    item->setParentItem(window.contentItem());
    item->setSize(QSizeF(680, 40));
    window.show();

    int frames = 0;
    // The first frames draw the strip; only what follows counts as idle.
    QTimer::singleShot(1000, &application, [&] {
        QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { ++frames; });
        QTimer::singleShot(seconds * 1000, &application, &QCoreApplication::quit);
    });
    application.exec();

    QTextStream(stdout) << (live ? "frames with a live task in " : "idle frames in ") << seconds
                        << " s: " << frames << "\npeak RSS: " << ferrolune::bench::peakResidentKiB()
                        << " KiB\n";
    return 0;
}
