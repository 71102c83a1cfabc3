/*
 * Checks which desktop application or page a session opens, and which error comes back when it
 * cannot. Each test writes desktop entries into a temporary data directory, asks a service for an
 * action and then opens that action. A launched application leaves its arguments in a record file,
 * while a web address ends up in the recording opener. Failures pass through a coroutine that
 * turns the thrown error into a value the test can compare.
 */
#include "app/workbench/SourceOpeningService.h"

#include "WorkbenchFixture.h"
#include "core/navigation/SourceOpenError.h"
#include "testsupport/BuildPaths.h"
#include "testsupport/TemporaryDirectory.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QSignalSpy>
#include <stdexcept>

namespace ferrolune::test::sourceOpeningServiceTest {
namespace {

using namespace Qt::StringLiterals;
using Kind = SourceDestination::Kind;

// Written in upper case so that the comparison with `thread.toLower()` shows the link is
// lower-cased: `0A1B2C3D` must arrive as `0a1b2c3d`.
const QString thread = u"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"_s;

// Stands in for the browser. An empty answer means the address was opened, a text means it was
// refused.
class RecordingOpener final : public UrlOpenerInterface
{
public:
    QCoro::Task<std::optional<QString>> open(QUrl url) override
    {
        // Recorded before the answer is chosen, so a refused address is in the list too.
        opened.append(url);
        return answered(accepts ? std::nullopt : std::optional(unavailableText()));
    }
    bool accepts = true;
    QList<QUrl> opened;
};

// Desktop entries in a data directory of the test's own, launching the recording application.
class SourceOpeningServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Read before anything is overwritten; TearDown puts the values back by the same three
        // positions.
        m_saved = {qgetenv("XDG_DATA_HOME"), qgetenv("XDG_DATA_DIRS"), qgetenv("FERROLUNE_RECORD_ARGUMENTS")};
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(m_data.path()));
        // Nothing creates this subdirectory, so applications installed on the machine running the
        // tests cannot be found in place of the written entries.
        qputenv("XDG_DATA_DIRS", QByteArray::fromStdString(m_data.path() + "/none"));
        // Set in this process because a launched application inherits its environment, which is
        // how it learns where to write.
        qputenv("FERROLUNE_RECORD_ARGUMENTS", record().toLocal8Bit());
        QDir(dataPath()).mkpath(u"applications"_s);
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", m_saved[0]);
        qputenv("XDG_DATA_DIRS", m_saved[1]);
        qputenv("FERROLUNE_RECORD_ARGUMENTS", m_saved[2]);
    }
    QString dataPath() const { return QString::fromStdString(m_data.path()); }
    QString record() const { return dataPath() + u"/arguments"_s; }
    QString entryPath(const QString& id) const
    {
        return dataPath() + u"/applications/"_s + id + u".desktop"_s;
    }
    // Writes one entry whose base name is the application's id. By default it claims the link
    // scheme; a test passes other types to have the application installed without it.
    void writeEntry(const QString& id, const QString& mimeTypes = u"x-scheme-handler/codex;"_s) const
    {
        QFile file(entryPath(id));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The field codes are filled in at launch: with a link the arguments are `--open` and the
        // link, without one only `--open` remains.
        const QString text = u"[Desktop Entry]\nType=Application\nName=Fake\nExec=\""_s +
                             QString::fromStdString(binaryDirectory()) +
                             u"/workbench-fake-application\" --open %U %f\n"_s + u"MimeType="_s + mimeTypes +
                             u"\n"_s;
        file.write(text.toUtf8());
    }
    SourceOpeningService service(std::optional<AgentProvider> provider,
                                 SourceOpeningService::ConfirmDefaultURL confirm = nullptr)
    {
        // Without a `confirm` of the test's own, the service is given one that fails, as if no
        // local page answered.
        if (!confirm)
            confirm = []() -> QCoro::Task<QUrl> {
                // The `co_return` below is never reached, but it makes the lambda a coroutine. The
                // exception is therefore kept in the task and surfaces where it is awaited, not at
                // the call.
                throw std::runtime_error("nothing listens");
                co_return QUrl();
            };
        return SourceOpeningService(std::move(provider), opener, std::move(confirm));
    }
    // The error `open` threw, or nothing. Caught inside a coroutine: an exception must not
    // leave the task that waitFor runs.
    static QCoro::Task<std::optional<SourceOpenError::Case>> attempt(SourceOpeningService* opening,
                                                                     SourceOpenAction action)
    {
        try {
            co_await opening->open(std::move(action));
        } catch (const SourceOpenError& error) {
            // Only this error type becomes a value. Any other exception, such as the
            // `runtime_error` of the default `confirm`, has to be translated by the service first.
            co_return error.reason();
        }
        co_return std::nullopt;
    }
    static std::optional<SourceOpenError::Case> failure(SourceOpeningService& opening,
                                                        SourceOpenAction action)
    {
        return QCoro::waitFor(attempt(&opening, std::move(action)));
    }
    // Waits for the launched application, which runs on its own, to leave its record. An empty
    // list means that no record could be read.
    QStringList recordedArguments() const
    {
        // Watching starts before the first check for the file, so a record created between that
        // check and the wait still wakes the loop.
        QFileSystemWatcher watcher({dataPath()});
        QSignalSpy changes(&watcher, &QFileSystemWatcher::directoryChanged);
        while (!QFile::exists(record())) {
            // The directory can change for other reasons, so the file is checked again after each
            // signal. Ten seconds without a signal end the wait.
            if (!changes.wait(10000))
                break;
        }
        QFile file(record());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Tests switch `accepts` after building a service and read `opened` afterwards, so the service
    // has to work on this very object.
    RecordingOpener opener;

private:
    TemporaryDirectory m_data;
    std::array<QByteArray, 3> m_saved;
};

// The id carries a prefix before the thread; the link expected further down holds the thread
// alone.
AgentSession codexSession()
{
    return makeSession(u"codex-live:"_s + thread, AgentProvider::codex);
}

// An id that merely begins with the expected one must not count as an installation.
TEST_F(SourceOpeningServiceTest, OnlyTheExactEntryIsCodex)
{
    writeEntry(u"com.openai.codex-beta"_s);
    EXPECT_EQ(service(AgentProvider::codex).action(codexSession()).label, u"未找到 Codex"_s);
}

// The entry is installed but claims the scheme with a capital letter. The session then falls back
// to opening the application itself instead of its thread.
TEST_F(SourceOpeningServiceTest, SchemeIsComparedExactly)
{
    writeEntry(u"com.openai.codex"_s, u"text/plain;x-scheme-handler/Codex;"_s);
    const SourceOpeningService opening = service(AgentProvider::codex);
    EXPECT_FALSE(opening.handlesLinks());
    EXPECT_EQ(opening.action(codexSession()).destination->kind, Kind::codexApplication);
}

TEST_F(SourceOpeningServiceTest, UnavailableActionStartsNothing)
{
    writeEntry(u"com.openai.codex"_s);
    SourceOpeningService opening = service(AgentProvider::codex);
    SourceOpenAction action = opening.action(codexSession());
    // The entry is in place and the action was offered as usual, so this flag alone must cause the
    // refusal.
    action.isAvailable = false;
    EXPECT_EQ(failure(opening, action), SourceOpenError::Case::unavailable);
    EXPECT_FALSE(QFile::exists(record()));
}

TEST_F(SourceOpeningServiceTest, ThreadOpensTheApplicationWithItsLink)
{
    writeEntry(u"com.openai.codex"_s);
    SourceOpeningService opening = service(AgentProvider::codex);
    const SourceOpenAction action = opening.action(codexSession());
    ASSERT_EQ(action.destination->kind, Kind::codexThread);
    EXPECT_EQ(failure(opening, action), std::nullopt);
    EXPECT_EQ(recordedArguments(), (QStringList{u"--open"_s, u"codex://threads/"_s + thread.toLower()}));
}

TEST_F(SourceOpeningServiceTest, EntryRemovedAfterTheActionIsUnavailable)
{
    writeEntry(u"com.openai.codex"_s);
    SourceOpeningService opening = service(AgentProvider::codex);
    const SourceOpenAction action = opening.action(codexSession());
    // The action was made while the entry existed. Opening has to look the entry up again rather
    // than rely on what the action recorded.
    QFile::remove(entryPath(u"com.openai.codex"_s));
    EXPECT_EQ(failure(opening, action), SourceOpenError::Case::unavailable);
}

TEST_F(SourceOpeningServiceTest, DoubaoWorkOnACodexServiceIsNotDoubaoWork)
{
    writeEntry(u"com.openai.codex"_s);
    // Both entries are installed, so the refusal below comes from the service's provider and not
    // from a missing application.
    writeEntry(u"com.work.pc.doubao"_s);
    SourceOpeningService codex = service(AgentProvider::codex);
    const SourceOpenAction action{u"x"_s, true, u"x"_s, SourceDestination::of(Kind::doubaoWorkApplication)};
    EXPECT_EQ(failure(codex, action), SourceOpenError::Case::doubaoWorkUnavailable);

    SourceOpeningService doubao = service(AgentProvider::doubaoWork);
    const SourceOpenAction offered = doubao.action(makeSession(u"d"_s, AgentProvider::doubaoWork));
    EXPECT_EQ(offered.destination->kind, Kind::doubaoWorkApplication);
    EXPECT_EQ(failure(doubao, offered), std::nullopt);
    // This destination has no link, so the field codes leave nothing behind.
    EXPECT_EQ(recordedArguments(), QStringList{u"--open"_s});
}

// The action holds no address: one taken from a separate service works with both services below,
// each of which asks its own `confirm` when opening.
TEST_F(SourceOpeningServiceTest, HarnessPageNeedsAnAnswerAndABrowser)
{
    const SourceOpenAction action =
        service(AgentProvider::deepSeekHarness).action(makeSession(u"h"_s, AgentProvider::deepSeekHarness));
    SourceOpeningService silent = service(AgentProvider::deepSeekHarness);
    EXPECT_EQ(failure(silent, action), SourceOpenError::Case::dshUnavailable);
    // With no answer there is no address, so the browser must not be tried at all.
    EXPECT_TRUE(opener.opened.isEmpty());

    const QUrl address(u"http://127.0.0.1:3080/"_s);
    SourceOpeningService answering =
        service(AgentProvider::deepSeekHarness, [address]() -> QCoro::Task<QUrl> { co_return address; });
    // The page answers from here on, so the first failure can only be the browser's and is
    // reported as a different case.
    opener.accepts = false;
    EXPECT_EQ(failure(answering, action), SourceOpenError::Case::dshBrowserUnavailable);
    opener.accepts = true;
    EXPECT_EQ(failure(answering, action), std::nullopt);
    EXPECT_EQ(opener.opened.last(), address);
}

// No entry is written here. The label still offers to open the application, and the flag and the
// detail text tell that it is missing.
TEST_F(SourceOpeningServiceTest, MissingWorkBuddyCannotOpen)
{
    const SourceOpenAction action =
        service(AgentProvider::workBuddy).action(makeSession(u"w"_s, AgentProvider::workBuddy));
    EXPECT_EQ(action.label, u"打开 WorkBuddy"_s);
    EXPECT_FALSE(action.isAvailable);
    EXPECT_EQ(action.detail, u"未发现 WorkBuddy 安装。"_s);
}

TEST(SourceOpenError, MessagesAreTheUsers)
{
    EXPECT_EQ(SourceOpenError(SourceOpenError::Case::dshBrowserUnavailable).message(),
              u"未能打开浏览器，请从 dsh 终端打开网页地址。"_s);
}

} // namespace
} // namespace ferrolune::test::sourceOpeningServiceTest
