// The pop-out reader over 2,000 messages, one of them 100,000 characters: opening the session
// (the model the first frame shows) and one keystroke of the search.

#include "app/workbench/ConversationReaderModel.h"
#include "bench/support/PeakMemory.h"
#include "testsupport/workbench/FakeWorkbenchStore.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

using ferrolune::bench::peakResidentKiB;

struct Reader
{
    FakeWorkbenchStore store;
    ConversationReaderModel model;

    Reader()
    {
        AgentSession session;
        session.id = u"claude-1"_s;
        session.title = u"长对话"_s;
        session.provider = AgentProvider::claude;
        for (int index = 0; index < 2000; ++index) {
            ConversationMessage message;
            message.id = QString::number(index);
            message.role =
                index % 2 == 0 ? ConversationMessage::Role::user : ConversationMessage::Role::assistant;
            message.text = index == 1000
                               ? QString(100000, u'字')
                               : u"修复登录流程的回归，第 "_s + QString::number(index) + u" 条说明。"_s;
            session.messages.append(message);
        }
        store.next.sessions.sessions = {session};
        model.setStore(&store);
    }
};

QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "reader_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

void openSession(benchmark::State& state)
{
    application();
    Reader reader;
    for (auto _ : state) {
        reader.model.setSessionID({});
        reader.model.setSessionID(u"claude-1"_s);
        benchmark::DoNotOptimize(reader.model.rowCount());
    }
    state.counters["peak_rss_KiB"] = double(peakResidentKiB());
}

void searchKeystroke(benchmark::State& state)
{
    application();
    Reader reader;
    reader.model.setSessionID(u"claude-1"_s);
    for (auto _ : state) {
        reader.model.setQuery(u"19"_s);
        reader.model.setQuery(u"199"_s);
        benchmark::DoNotOptimize(reader.model.rowCount());
    }
    state.counters["peak_rss_KiB"] = double(peakResidentKiB());
}

} // namespace

BENCHMARK(openSession)->Unit(benchmark::kMillisecond);
BENCHMARK(searchKeystroke)->Unit(benchmark::kMillisecond);
