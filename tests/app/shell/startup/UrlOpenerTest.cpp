#include "app/shell/UrlOpener.h"

#include "DelegateFixture.h"
#include "platform/ChildProcess.h"
#include "testsupport/TemporaryDirectory.h"

#include <QFile>
#include <QTest>
#include <sys/stat.h>

namespace ferrolune::test {
namespace {

using namespace Qt::StringLiterals;

// The fixture for its application object; the opener needs an event loop to reap xdg-open.
class UrlOpenerTest : public DelegateFixture
{};

// The desktop's opener sees the environment the application started with, not the drawing
// choices the application made for itself, and gets the URL as one argument.
TEST_F(UrlOpenerTest, openerGetsTheStartingEnvironmentAndTheUrl)
{
    const TemporaryDirectory root;
    const std::string opener = root.file("xdg-open");
    writeFile(opener, "#!/bin/sh\n{ env; printf 'argument=%s|%s\\n' \"$1\" \"$#\"; } > \"$0.log.tmp\"\n"
                      "mv \"$0.log.tmp\" \"$0.log\"\n");
    ::chmod(opener.c_str(), 0700);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(root.path()) + ':' + path);
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    ChildProcess::setOwnVariable("QT_QPA_PLATFORM", "xcb");
    ChildProcess::setOwnVariable("LP_NUM_THREADS", "2");

    const struct
    {
        QUrl url;
        QString argument;
    } cases[] = {
        {QUrl(u"https://example.com/a b?q=1&r=é"_s), u"https://example.com/a%20b?q=1&r=%C3%A9"_s},
        {QUrl::fromLocalFile(u"/tmp/some dir/x"_s), u"file:///tmp/some%20dir/x"_s},
    };
    const QString record = QString::fromStdString(opener + ".log");
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.argument.toStdString());
        QFile::remove(record);
        EXPECT_TRUE(UrlOpener().open(entry.url));
        EXPECT_TRUE(QTest::qWaitFor([&record] { return QFile::exists(record); }, 30000));
        QFile file(record);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        EXPECT_TRUE(lines.contains(u"QT_QPA_PLATFORM="_s + QString::fromLocal8Bit(platform)));
        EXPECT_FALSE(lines.contains(u"QT_QPA_PLATFORM=xcb"_s));
        EXPECT_TRUE(lines.filter(u"LP_NUM_THREADS="_s).isEmpty());
        EXPECT_TRUE(lines.contains(u"argument="_s + entry.argument + u"|1"_s))
            << lines.join(u'\n').toStdString();
    }
    EXPECT_FALSE(UrlOpener().open(QUrl()));

    ChildProcess::setOwnVariable("QT_QPA_PLATFORM", platform);
    qunsetenv("LP_NUM_THREADS");
    qputenv("PATH", path);
}

} // namespace
} // namespace ferrolune::test
