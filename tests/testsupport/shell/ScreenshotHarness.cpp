#include "testsupport/shell/ScreenshotHarness.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>

namespace ferrolune::test {

using namespace Qt::StringLiterals;

QString ScreenshotHarness::outputDirectory()
{
    const QString configured = qEnvironmentVariable("FERROLUNE_SCREENSHOT_DIR");
    const QString directory = configured.isEmpty() ? QDir::current().filePath(u"screenshots"_s) : configured;
    QDir().mkpath(directory);
    return directory;
}

QString ScreenshotHarness::xdotool(const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    process.start(u"xdotool"_s, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QStringList ScreenshotHarness::waitForWindows(const QString& name, int timeoutMs, std::optional<qint64> pid)
{
    const QDeadlineTimer deadline(timeoutMs);
    QStringList arguments{u"search"_s, u"--onlyvisible"_s};
    if (pid)
        arguments << u"--pid"_s << QString::number(*pid);
    arguments << u"--name"_s << name;
    do {
        const QString found = xdotool(arguments);
        if (!found.isEmpty())
            return found.split(u'\n');
        QTest::qWait(100);
    } while (!deadline.hasExpired());
    return {};
}

std::optional<QRect> ScreenshotHarness::geometry(const QString& windowID)
{
    // "X=…\nY=…\nWIDTH=…\nHEIGHT=…" with --shell.
    const QString text = xdotool({u"getwindowgeometry"_s, u"--shell"_s, windowID});
    QHash<QString, int> values;
    for (const QString& line : text.split(u'\n')) {
        const auto parts = line.split(u'=');
        if (parts.size() == 2)
            values.insert(parts[0], parts[1].toInt());
    }
    if (!values.contains(u"WIDTH"_s) || !values.contains(u"HEIGHT"_s))
        return std::nullopt;
    return QRect(values.value(u"X"_s), values.value(u"Y"_s), values.value(u"WIDTH"_s),
                 values.value(u"HEIGHT"_s));
}

QImage ScreenshotHarness::grabScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0).toImage() : QImage();
}

QImage ScreenshotHarness::grabSettled(const QRect& area, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QImage previous = grabScreen().copy(area);
    while (!deadline.hasExpired()) {
        QTest::qWait(300);
        QImage current = grabScreen().copy(area);
        if (difference(previous, current) <= 0.005 && !isFlat(current))
            return current;
        previous = std::move(current);
    }
    return previous;
}

bool ScreenshotHarness::isFlat(const QImage& image)
{
    if (image.isNull())
        return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                return false;
        }
    }
    return true;
}

double ScreenshotHarness::difference(const QImage& first, const QImage& second)
{
    if (first.size() != second.size() || first.isNull())
        return 1;
    qint64 differing = 0;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            if (first.pixel(x, y) != second.pixel(x, y))
                ++differing;
        }
    }
    return static_cast<double>(differing) / (static_cast<double>(first.width()) * first.height());
}

QString ScreenshotHarness::save(const QImage& image, const QString& name)
{
    const QString path = QDir(outputDirectory()).filePath(name + u".png"_s);
    image.save(path, "PNG");
    return path;
}

} // namespace ferrolune::test
