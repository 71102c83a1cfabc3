// One redraw of the opened panel on its concurrent task list: 50 live tasks of five agents and
// 500 listed sessions, from the store's change announcement to the rendered frame, offscreen.
// Reports the peak resident memory beside the time. Target: under 16 ms.

#include "bench/support/PeakMemory.h"
#include "tests/testsupport/panel/FakePanelStore.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>
#include <memory>

Q_IMPORT_QML_PLUGIN(Ferrolune_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_DesignPlugin)

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

void expandedPanelRedraw(benchmark::State& state)
{
    test::FakePanelStore store;
    store.setDemo(false);
    PanelStoreState base;
    for (int index = 0; index < 500; ++index)
        base.sourceActions.insert(u"session-"_s + QString::number(index),
                                  SourceOpenAction{u"Codex"_s, true, u"source"_s, std::nullopt});
    store.setBase(base);
    store.useRunningTasks({u"claude"_s, u"codex"_s, u"kimi-code"_s, u"qwen-code"_s, u"workbuddy"_s}, 10);
    store.sampleCodexResources(42.5, 512.0 * 1024 * 1024);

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
        phase: LuneCompactPhase.Expanded
    }
}
)",
                      QUrl(u"qrc:/expanded.qml"_s));
    std::unique_ptr<QObject> root(component.createWithInitialProperties(
        {{u"store"_s, QVariant::fromValue(static_cast<QObject*>(&store))}}));
    if (!root) {
        state.SkipWithError(component.errorString().toStdString().c_str());
        return;
    }
    QQuickWindow window;
    window.resize(680, 700);
    auto* item = qobject_cast<QQuickItem*>(root.get());
    item->setParentItem(window.contentItem());
    item->setSize(QSizeF(680, 700));
    window.show();
    QCoreApplication::processEvents();
    window.grabWindow();

    for (auto _ : state) {
        Q_EMIT store.changed();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(window.grabWindow());
    }
    state.counters["peak_rss_MiB"] = static_cast<double>(ferrolune::bench::peakResidentKiB()) / 1024;
}

BENCHMARK(expandedPanelRedraw)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
