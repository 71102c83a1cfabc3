#pragma once

#include <QImage>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <optional>

namespace ferrolune::test {

// Screenshots of real windows on the X server the test runs under (xvfb-run): finds windows
// with xdotool, grabs the screen through Qt, judges whether something was drawn and keeps the
// PNG for a person to look at. The test process must own a QGuiApplication on that server.
class ScreenshotHarness final
{
public:
    // Where the PNGs go: $FERROLUNE_SCREENSHOT_DIR, or "screenshots" in the working directory.
    static QString outputDirectory();

    // The ids of visible windows whose name matches the regular expression `name`, waiting up
    // to `timeoutMs` for at least one; `pid` narrows the search to one process.
    static QStringList waitForWindows(const QString& name, int timeoutMs, std::optional<qint64> pid = {});
    // The window's frame on the screen; nothing when xdotool does not know it.
    static std::optional<QRect> geometry(const QString& windowID);

    static QImage grabScreen();
    // `area` of the screen, once it has stopped changing (up to `timeoutMs`). A running
    // session's indicator never stops, so changes to at most 1/200 of the pixels count as still.
    static QImage grabSettled(const QRect& area, int timeoutMs = 5000);

    // True when every pixel has the colour of the first one.
    static bool isFlat(const QImage& image);
    // The share of pixels (0...1) that differ between two images of one size.
    static double difference(const QImage& first, const QImage& second);

    // Saves `image` as `<outputDirectory>/<name>.png` and returns the path.
    static QString save(const QImage& image, const QString& name);

    // Runs xdotool with `arguments`; its standard output, trimmed.
    static QString xdotool(const QStringList& arguments, int timeoutMs = 10000);
};

} // namespace ferrolune::test
