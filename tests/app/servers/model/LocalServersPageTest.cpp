/*
 * Drives the local servers page from scan to screen, mostly against a bash script that stands in
 * for lsof and prints a chosen answer on each run. A test builds the page with that script, calls
 * shown() or refresh() to start a scan, waits in settle() until loading ends, then reads the
 * endpoints, rows and texts. The clipboard and URL opener are recorders, so copying and opening
 * leave a list to compare. The last test scans and stops a real child process instead.
 */
#include "app/servers/LocalServersPage.h"

#include "testsupport/BuildPaths.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/network/LoopbackListener.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ferrolune::test::localServersPageTest {
namespace {

class RecordingClipboard final : public ClipboardInterface
{
public:
    void setText(const QString& text) override { texts.append(text); }
    QStringList texts;
};

// Notes the URL and answers with an empty optional, so no browser is started.
class RecordingOpener final : public UrlOpenerInterface
{
public:
    QCoro::Task<std::optional<QString>> open(QUrl url) override
    {
        urls.append(url);
        return answered(std::nullopt);
    }
    QList<QUrl> urls;
};

class LocalServersPageTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StoreOverFakes::ensureApplication(); }

    // lsof stand-in whose n-th run (from 1) runs the n-th body, or the last one.
    QString script(const QStringList& bodies)
    {
        // Runs may overlap: the count is taken under a lock.
        std::string text = "#!/bin/bash\nexec 9>'" + directory.file("lock") +
                           "'\nflock 9\n"
                           "count=$(( $(cat '" +
                           directory.file("runs") +
                           "' 2>/dev/null || echo 0) + 1 ))\n"
                           "echo $count > '" +
                           directory.file("runs") + "'\nflock -u 9\nexec 9>&-\ncase $count in\n";
        for (qsizetype index = 0; index < bodies.size(); ++index) {
            // The last body gets the catch-all label, so later runs repeat it. Two bodies are
            // labelled 1 and *, and a single body answers every run.
            const std::string label = index + 1 == bodies.size() ? "*" : std::to_string(index + 1);
            text += label + ") " + bodies.at(index).toStdString() + " ;;\n";
        }
        text += "esac\n";
        const std::string path = directory.file("lsof");
        writeFile(path, text);
        ::chmod(path.c_str(), 0700);
        return QString::fromStdString(path);
    }

    // This test process listening on `port`, as lsof would print it.
    static QString listening(int port, const QString& address = u"127.0.0.1"_s)
    {
        return u"printf 'p%1\\nn%2:%3\\n'"_s.arg(::getpid()).arg(address).arg(port);
    }

    static void settle(LocalServersPage& page)
    {
        // The state can change without loading having ended, so loading() is asked again after
        // each signal. ASSERT_TRUE needs a void function, and its failure leaves settle() only,
        // not the calling test.
        QSignalSpy spy(&page, &LocalServersPage::stateChanged);
        while (page.loading())
            ASSERT_TRUE(spy.wait(8000));
    }

    static QStringList titles(const LocalServersPage& page)
    {
        QStringList result;
        for (int row = 0; row < page.rowCount(); ++row)
            result.append(page.data(page.index(row), LocalServersPage::TitleRole).toString());
        return result;
    }

    // A new directory for each test restarts the script's run count, so the first scan of a test
    // gets the first body.
    TemporaryDirectory directory;
    RecordingClipboard clipboard;
    RecordingOpener opener;
};

TEST_F(LocalServersPageTest, AppliesOnlyTheLatestOfTwoRefreshes)
{
    // The first scan sleeps a second before it reports 3001; the second reports 3002 at once and
    // so overtakes it.
    LocalServersPage page(clipboard, opener, script({u"sleep 1; "_s + listening(3001), listening(3002)}));
    page.shown();
    EXPECT_TRUE(page.loading());
    EXPECT_FALSE(page.emptyVisible());
    // The first scan has taken its turn before the second starts.
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return QFile::exists(QString::fromStdString(directory.file("runs"))); }));
    page.refresh();
    settle(page);
    ASSERT_EQ(page.endpoints().size(), 1);
    EXPECT_EQ(page.endpoints().front().port, 3002);
    // Longer than the first script's sleep, so its late answer has had time to arrive and would
    // show here as 3001.
    QTest::qWait(1200);
    EXPECT_EQ(page.endpoints().front().port, 3002);
}

TEST_F(LocalServersPageTest, AppliesNothingAfterItWasHidden)
{
    LocalServersPage page(clipboard, opener, script({u"sleep 0.5; "_s + listening(3001)}));
    page.shown();
    page.hidden();
    // Twice the script's sleep, so the answer would be in by now if the page still took it.
    QTest::qWait(1000);
    EXPECT_TRUE(page.endpoints().isEmpty());
    // Hiding the page does not end the loading state; no result was applied that could.
    EXPECT_TRUE(page.loading());
}

TEST_F(LocalServersPageTest, FiltersOpensAndCopies)
{
    // Three listeners of one process: 3001 on loopback, 5173 on all IPv4 addresses and 8080 on all
    // IPv6 addresses.
    LocalServersPage page(
        clipboard, opener,
        script({listening(3001) + u"; "_s + listening(5173, u"*"_s) + u"; printf 'tIPv6\\nn*:8080\\n'"_s}));
    page.shown();
    settle(page);
    const QString name = page.endpoints().front().processName;
    ASSERT_EQ(page.rowCount(), 3);
    const std::pair<QString, int> queries[] = {
        {{}, 3}, {name.toUpper(), 3}, {u"51"_s, 1}, {u"3001"_s + name, 1}, {u"127.0.0.1"_s, 0}, {u"9"_s, 0}};
    for (const auto& [query, rows] : queries) {
        page.setQuery(query);
        EXPECT_EQ(page.rowCount(), rows) << query.toStdString();
        // Holds for zero rows too: a filter that hides everything is not the same as nothing
        // listening.
        EXPECT_FALSE(page.emptyVisible());
    }
    // Row numbers count the filtered rows, so row 0 is now the 8080 listener. Its wildcard address
    // is replaced by [::1], as a client needs a concrete host.
    page.setQuery(u"8080"_s);
    page.copyAddress(0);
    page.open(0);
    EXPECT_EQ(clipboard.texts, QStringList{u"http://[::1]:8080"_s});
    EXPECT_EQ(opener.urls, QList<QUrl>{QUrl(u"http://[::1]:8080"_s)});
    // This process may never be stopped from here.
    EXPECT_FALSE(page.data(page.index(0), LocalServersPage::CanStopRole).toBool());
    page.askStop(0);
    EXPECT_FALSE(page.confirmationVisible());
}

TEST_F(LocalServersPageTest, KeepsTheListUnderAFailedScan)
{
    // The second body prints the byte 0xFF, which is not valid UTF-8, and it answers the third
    // scan as well.
    LocalServersPage page(clipboard, opener, script({listening(3001), u"printf '\\xff'"_s}));
    page.shown();
    settle(page);
    page.refresh();
    settle(page);
    // The endpoint comes from the first scan; a failed one sets the error text and leaves the list
    // alone.
    EXPECT_EQ(page.endpoints().size(), 1);
    EXPECT_EQ(page.errorText(), u"本机监听信息暂不可读，请重试。"_s);
    page.refresh();
    settle(page);
    EXPECT_EQ(page.errorText(), u"本机监听信息暂不可读，请重试。"_s);
}

TEST_F(LocalServersPageTest, ShowsThePlaceholderOnlyWhenNothingListens)
{
    // lsof exits with 1 and prints nothing when it finds no match, so this must count as an empty
    // list and not as a failure.
    LocalServersPage page(clipboard, opener, script({u"exit 1"_s}));
    page.shown();
    // Before the first answer it is not known whether anything listens, so the placeholder waits.
    EXPECT_FALSE(page.emptyVisible());
    settle(page);
    EXPECT_TRUE(page.emptyVisible());
}

TEST_F(LocalServersPageTest, StopsAConfirmedListenerAndChecksItsPorts)
{
    ::chmod(directory.path().c_str(), 0755);
    const ferrolune::loopback::LoopbackListener listener(
        QString::fromStdString(test::binaryDirectory() + "/local_listener"), directory.path(), u"auto"_s);
    ASSERT_GT(listener.port(), 0);
    const int port = listener.port();
    const pid_t pid = listener.pid();

    // No script is passed here, so the page runs its default scan and sees the machine's real
    // listeners.
    LocalServersPage page(clipboard, opener);
    page.shown();
    settle(page);
    // Port and name in one query single out the child among whatever else is listening.
    page.setQuery(QString::number(port) + u"node"_s);
    ASSERT_EQ(page.rowCount(), 1);
    page.askStop(0);
    ASSERT_TRUE(page.confirmationVisible());
    page.cancelStop();
    EXPECT_FALSE(page.confirmationVisible());
    // Signal 0 only asks whether the process exists: cancelling has left it running.
    EXPECT_EQ(::kill(pid, 0), 0);

    page.askStop(0);
    page.confirmStop();
    EXPECT_FALSE(page.confirmationVisible());
    // confirmStop() closes the question at once, but the outcome is known only after the loading
    // that follows.
    settle(page);
    EXPECT_EQ(page.statusText(), u"该进程已不再监听。"_s);
    EXPECT_EQ(page.rowCount(), 0);
}

} // namespace
} // namespace ferrolune::test::localServersPageTest
