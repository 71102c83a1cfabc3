#include "app/shell/UrlOpener.h"

#include "DelegateFixture.h"
#include "platform/ChildProcess.h"
#include "testsupport/TemporaryDirectory.h"

#include <QCoroTask>
#include <QFile>
#include <QTest>
#include <sys/stat.h>

namespace ferrolune::test::urlOpenerTest {
namespace {

using namespace Qt::StringLiterals;

// The fixture for its application object; the opener needs an event loop to reap its child.
// PATH holds only a folder of recording openers, so no xdg-open of the machine answers; the
// application has made its own drawing choices, as main() does.
class UrlOpenerTest : public DelegateFixture
{
protected:
    void SetUp() override
    {
        m_path = qgetenv("PATH");
        m_browser = qgetenv("BROWSER");
        m_platform = qgetenv("QT_QPA_PLATFORM");
        qputenv("PATH", QByteArray::fromStdString(m_root.path()));
        qunsetenv("BROWSER");
        ChildProcess::setOwnVariable("QT_QPA_PLATFORM", "xcb");
        ChildProcess::setOwnVariable("LP_NUM_THREADS", "2");
    }
    void TearDown() override
    {
        ChildProcess::setOwnVariable("QT_QPA_PLATFORM", m_platform);
        qunsetenv("LP_NUM_THREADS");
        qputenv("PATH", m_path);
        if (m_browser.isEmpty())
            qunsetenv("BROWSER");
        else
            qputenv("BROWSER", m_browser);
    }

    // A program of that name on PATH that records its environment and arguments.
    void install(const char* name)
    {
        const std::string program = m_root.file(name);
        writeFile(program,
                  "#!/bin/sh\n{ /usr/bin/env; printf 'argument=%s|%s\\n' \"$1\" \"$#\"; } > \"$0.log.tmp\"\n"
                  "/bin/mv \"$0.log.tmp\" \"$0.log\"\n");
        ::chmod(program.c_str(), 0700);
    }

    // What the recording program `name` saw, once it ran.
    QStringList recorded(const char* name) const
    {
        const QString record = QString::fromStdString(m_root.file(name) + ".log");
        if (!QTest::qWaitFor([&record] { return QFile::exists(record); }, 30000))
            return {};
        QFile file(record);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        QFile::remove(record);
        return lines;
    }

    // Started with the environment the application was started with.
    void expectStartingEnvironment(const QStringList& lines) const
    {
        EXPECT_TRUE(lines.contains(u"QT_QPA_PLATFORM="_s + QString::fromLocal8Bit(m_platform)));
        EXPECT_FALSE(lines.contains(u"QT_QPA_PLATFORM=xcb"_s));
        EXPECT_TRUE(lines.filter(u"LP_NUM_THREADS="_s).isEmpty());
    }

    // The opener's verdict on `url`: its refusal, nothing once it was taken.
    static std::optional<QString> verdict(const QUrl& url) { return QCoro::waitFor(UrlOpener().open(url)); }

    TemporaryDirectory m_root;

private:
    QByteArray m_path;
    QByteArray m_browser;
    QByteArray m_platform;
};

// The desktop's opener gets the URL as one argument.
TEST_F(UrlOpenerTest, openerGetsTheStartingEnvironmentAndTheUrl)
{
    install("xdg-open");
    const struct
    {
        QUrl url;
        QString argument;
    } cases[] = {
        {QUrl(u"https://example.com/a b?q=1&r=é"_s), u"https://example.com/a%20b?q=1&r=%C3%A9"_s},
        {QUrl::fromLocalFile(u"/tmp/some dir/x"_s), u"file:///tmp/some%20dir/x"_s},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.argument.toStdString());
        EXPECT_EQ(verdict(entry.url), std::nullopt);
        const QStringList lines = recorded("xdg-open");
        expectStartingEnvironment(lines);
        EXPECT_TRUE(lines.contains(u"argument="_s + entry.argument + u"|1"_s))
            << lines.join(u'\n').toStdString();
    }
    EXPECT_EQ(verdict(QUrl()), UrlOpenerInterface::unavailableText());
}

// xdg-open's exit status is its verdict: one that found no handler (3) or whose handler failed
// (4) refused, and the caller hears its status.
TEST_F(UrlOpenerTest, anOpenerThatEndsBadlyRefuses)
{
    const std::string program = m_root.file("xdg-open");
    for (const int status : {0, 3, 4}) {
        SCOPED_TRACE(status);
        writeFile(program, "#!/bin/sh\nexit " + std::to_string(status) + "\n");
        ::chmod(program.c_str(), 0700);
        const std::optional<QString> refusal =
            verdict(QUrl::fromLocalFile(QString::fromStdString(m_root.path())));
        EXPECT_EQ(refusal,
                  status == 0 ? std::nullopt : std::optional(UrlOpenerInterface::refusedText(status)));
    }
    EXPECT_TRUE(UrlOpenerInterface::refusedText(3).contains(u"3"_s));
}

// Without xdg-open a web address goes to $BROWSER, started as xdg-open would be; a folder, or an
// address without $BROWSER, has no opener and the caller hears so.
TEST_F(UrlOpenerTest, withoutXdgOpenOnlyTheBrowserOpensWebAddresses)
{
    const QUrl folder = QUrl::fromLocalFile(QString::fromStdString(m_root.path()));
    const QUrl address(u"https://example.com/x"_s);
    const std::optional<QString> unavailable = UrlOpenerInterface::unavailableText();
    EXPECT_EQ(verdict(folder), unavailable);
    EXPECT_EQ(verdict(address), unavailable);

    install("browser");
    qputenv("BROWSER", "browser");
    EXPECT_EQ(verdict(folder), unavailable);
    EXPECT_EQ(verdict(address), std::nullopt);
    const QStringList lines = recorded("browser");
    expectStartingEnvironment(lines);
    EXPECT_TRUE(lines.contains(u"argument=https://example.com/x|1"_s)) << lines.join(u'\n').toStdString();
}

} // namespace
} // namespace ferrolune::test::urlOpenerTest
