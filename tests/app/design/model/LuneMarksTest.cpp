/*
 * Checks the drawn marks of the interface by looking at their pixels and numbers: the brand
 * picture and its crops, provider icons, symbols, phase colours and the activity wave. Synthetic
 * pictures in plain colours show which region of a source ended up where. Files are written to
 * temporary directories, so that missing, broken and late files can be tried as well.
 */
#include "app/design/LuneActivityWave.h"
#include "app/design/LuneBrandPresentation.h"
#include "app/design/LuneSettingsPage.h"
#include "app/design/PhaseStyle.h"
#include "app/design/ProviderIconAsset.h"
#include "app/design/SymbolCatalog.h"
#include "app/store/LuneFeature.h"
#include "testsupport/TemporaryDirectory.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace luneMarksTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

// Two colours that cannot be confused, so one pixel tells which part of the picture it came from.
const QColor outerMargin(255, 0, 0);
const QColor shown(0, 200, 0);

// A picture whose outer 112/1254 margin is red and whose shown square is green.
QImage brandPicture(int side)
{
    QImage picture(side, side, QImage::Format_ARGB32);
    picture.fill(outerMargin);
    QPainter painter(&picture);
    // 112 + 1030 + 112 make up 1254. At half size, 627, the square starts at 56 and is 515 wide.
    const double origin = 112.0 / 1254 * side;
    painter.fillRect(QRectF(origin, origin, 1030.0 / 1254 * side, 1030.0 / 1254 * side), shown);
    return picture;
}

bool transparentAt(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y).alpha() == 0;
}

bool shownAt(const QImage& image, int x, int y)
{
    const auto color = image.pixelColor(x, y);
    // Scaling may shift the colour a little, so green 200 and red 0 are matched with some room,
    // but the pixel must be fully opaque.
    return color.alpha() == 255 && color.green() > 180 && color.red() < 40;
}

TEST(LuneBrandPresentation, CutsTheCentralSquareWithRoundedCorners)
{
    // The second picture has half the size, which shows that the crop is taken in proportion and
    // not in fixed pixels.
    for (const int pictureSide : {1254, 627}) {
        const auto picture = brandPicture(pictureSide);
        for (const int side : {256, 100}) {
            const auto mark = LuneBrandPresentation::render(picture, side, LuneBrandPresentation::markScale);
            const auto icon =
                LuneBrandPresentation::render(picture, side, LuneBrandPresentation::applicationScale);
            ASSERT_EQ(mark.size(), QSize(side, side));
            const int middle = side / 2;
            // 23 pixels for a side of 256 and 9 for a side of 100. The checks below stay a pixel
            // or two away from the edge, where smoothing blends the colours.
            const int margin = static_cast<int>(0.09 * side);

            // No red anywhere along the middle lines: the margin of the picture is cut away.
            for (int at = 0; at < side; ++at) {
                EXPECT_NE(mark.pixelColor(at, middle).red(), 255) << side << " " << at;
                EXPECT_NE(icon.pixelColor(middle, at).red(), 255) << side << " " << at;
            }
            // The mark fills its side; its corners are rounded off.
            EXPECT_TRUE(shownAt(mark, 1, middle));
            EXPECT_TRUE(shownAt(mark, middle, side - 2));
            EXPECT_TRUE(transparentAt(mark, 1, 1));
            EXPECT_TRUE(transparentAt(mark, side - 2, side - 2));
            // The icon keeps a transparent 9 % margin on every side.
            EXPECT_TRUE(transparentAt(icon, margin - 2, middle));
            EXPECT_TRUE(shownAt(icon, margin + 2, middle));
            EXPECT_TRUE(transparentAt(icon, middle, side - margin + 1));
            // This point lies inside the margin in both directions, so only the rounded corner can
            // make it transparent.
            EXPECT_TRUE(transparentAt(icon, margin + 2, margin + 2));
        }
    }
}

TEST(LuneBrandPresentation, MissingOrCorruptPictureGivesNoImage)
{
    test::TemporaryDirectory directory;
    // The name and the leading signature are those of a PNG, so only decoding can find out that
    // the content is broken.
    test::writeFile(directory.file("BrandMark.png"), "\x89PNG\r\n\x1a\nnot really");
    const auto corrupt = LuneBrandPresentation::load(QString::fromStdString(directory.file("BrandMark.png")));
    EXPECT_TRUE(corrupt.isNull());
    // A null picture passes through render as null, so a caller needs just one check at the end.
    EXPECT_TRUE(LuneBrandPresentation::render(corrupt, 256, 1.0).isNull());
    EXPECT_TRUE(LuneBrandPresentation::load(QString::fromStdString(directory.file("none.png"))).isNull());

    EXPECT_FALSE(LuneBrandPresentation::picture().isNull());
    EXPECT_EQ(LuneBrandPresentation::picture().size(), QSize(1254, 1254));
    EXPECT_EQ(LuneBrandPresentation::applicationImage(64).size(), QSize(64, 64));
}

// ASSERT_TRUE returns from the enclosing function, which therefore has to be void; it ends this
// helper and not the test that called it.
void savePng(const std::string& path, const QColor& color)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
}

// Each lookup is remembered, failures included, for as long as the ProviderIconAsset object lives.
// Replacing or adding files has no effect on an object that has already asked for them.
TEST(ProviderIconAsset, HitsAndMissesAreCachedForTheProcess)
{
    test::TemporaryDirectory directory;
    savePng(directory.file("codex.png"), Qt::white);
    test::writeFile(directory.file("claude.png"), "not an image");
    ProviderIconAsset icons(QString::fromStdString(directory.path()));

    // Dark ground without a dark file: the light icon.
    EXPECT_EQ(icons.icon(AgentProvider::codex, true).pixelColor(0, 0), QColor(Qt::white));
    // A dark file added after the miss stays unseen.
    savePng(directory.file("codex-dark.png"), Qt::black);
    // The first dark lookup found no dark file and kept the light icon as its answer.
    EXPECT_EQ(icons.icon(AgentProvider::codex, true).pixelColor(0, 0), QColor(Qt::white));
    // A fresh cache sees it.
    EXPECT_EQ(ProviderIconAsset(QString::fromStdString(directory.path()))
                  .icon(AgentProvider::codex, true)
                  .pixelColor(0, 0),
              QColor(Qt::black));

    // Unreadable like missing; unknown providers are never looked up.
    EXPECT_TRUE(icons.icon(AgentProvider::claude, false).isNull());
    // The file exists and is valid, so the null icon comes from the provider being unknown and not
    // from a missing picture.
    savePng(directory.file("someone.png"), Qt::white);
    EXPECT_TRUE(icons.icon(AgentProvider(u"someone"_s), false).isNull());
}

TEST(SymbolCatalog, EveryNamedSymbolLoadsAndDraws)
{
    // Collects the names that phases, settings pages and features return, plus those listed by
    // hand. A new phase, page or feature is covered once it is in its list; a name used directly
    // in a view has to be added here.
    QStringList needed{u"square.dashed"_s, u"moon.stars"_s};
    for (const auto phase : allCases<SessionPhase>())
        needed.append(phaseSymbol(phase));
    for (const auto page : allLuneSettingsPages)
        needed.append(symbol(page));
    for (const auto feature : allLuneFeatures)
        needed.append(symbol(feature));
    // The continuity page's and the footer's.
    needed << u"bell.badge"_s << u"clock"_s << u"pencil"_s << u"link"_s << u"link.badge.plus"_s
           << u"calendar"_s << u"archivebox"_s << u"checkmark"_s << u"internaldrive"_s << u"circle"_s
           << u"ellipsis.circle"_s << u"arrow.turn.up.right"_s << u"arrow.uturn.forward"_s << u"folder"_s
           << u"bookmark"_s;
    // The workbench sidebar's fixed entries.
    needed << u"plus.circle.fill"_s << u"questionmark.circle"_s << u"gearshape"_s;
    for (const auto& name : needed)
        EXPECT_TRUE(SymbolCatalog::contains(name)) << name.toStdString();

    // Goes over the catalogue's own names too, so a symbol that nothing above asks for is still
    // drawn once.
    for (const auto& name : SymbolCatalog::names()) {
        const auto image = SymbolCatalog::render(name, 24, Qt::red);
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        int painted = 0;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                const auto pixel = image.pixelColor(x, y);
                if (pixel.alpha() > 0) {
                    ++painted;
                    // pixelColor gives the colour with alpha divided out, so half-transparent edge
                    // pixels must be pure red too. Another value would mean that a symbol brings
                    // its own colour instead of taking the tint.
                    EXPECT_EQ(pixel.red(), 255) << name.toStdString();
                    EXPECT_EQ(pixel.green(), 0) << name.toStdString();
                }
            }
        }
        // Catches a symbol that loads but draws next to nothing on its 576 pixels.
        EXPECT_GT(painted, 10) << name.toStdString();
    }
    EXPECT_TRUE(SymbolCatalog::render(u"no.such.symbol"_s, 24, Qt::red).isNull());
    // Names are catalogue entries, not paths, so a relative path must not be found.
    EXPECT_FALSE(SymbolCatalog::contains(u"../symbols/bell"_s));
}

TEST(PhaseStyle, FailedBadgeTextBrightensOnDarkWhileItsGlyphStays)
{
    // Glass with the system in dark mode and without the accessibility flag, the order of fields
    // that the palette tests use.
    const LunePaletteContext glassDark{LuneAppearance::glass, true, false};
    EXPECT_EQ(phaseGlyphColor(SessionPhase::failed, glassDark), QColor::fromRgbF(0.72f, 0.24f, 0.25f));
    // Only the text with the flag set turns brighter; with it unset the text keeps the colour of
    // the glyph.
    EXPECT_EQ(phaseTextColor(SessionPhase::failed, true, glassDark), QColor::fromRgbF(1.0f, 0.54f, 0.53f));
    EXPECT_EQ(phaseTextColor(SessionPhase::failed, false, glassDark), QColor::fromRgbF(0.72f, 0.24f, 0.25f));
    // The same flag picks between two palette colours for an unknown phase.
    EXPECT_EQ(phaseTextColor(SessionPhase::unknown, true, glassDark), resolve(LuneColor::muted, glassDark));
    EXPECT_EQ(phaseTextColor(SessionPhase::unknown, false, glassDark),
              resolve(LuneColor::secondary, glassDark));
    EXPECT_EQ(phaseTextColor(SessionPhase::waitingForApproval, true, glassDark),
              resolve(LuneColor::amber, glassDark));
    EXPECT_EQ(phaseSymbol(SessionPhase::waitingForUser), u"pause.circle.fill"_s);
}

TEST(LuneActivityWave, StillHeightsAndWaveKeyframes)
{
    // Each bar has its own resting height while active; the inactive bar checked here drops to 3.
    EXPECT_EQ(LuneActivityWave::stillHeight(0, true), 7);
    EXPECT_EQ(LuneActivityWave::stillHeight(1, true), 13);
    EXPECT_EQ(LuneActivityWave::stillHeight(2, true), 9);
    EXPECT_EQ(LuneActivityWave::stillHeight(1, false), 3);
    // 1256.637 is 400 times pi.
    EXPECT_NEAR(LuneActivityWave().period(), 1256.637, 0.001);
    for (int bar = 0; bar < LuneActivityWave::barCount; ++bar) {
        // One full period: the last keyframe equals the first, and progress wraps.
        EXPECT_NEAR(LuneActivityWave::keyframe(bar, 0), LuneActivityWave::keyframe(bar, 32), 1e-9);
        EXPECT_NEAR(LuneActivityWave::waveHeight(bar, 0), LuneActivityWave::waveHeight(bar, 1), 1e-9);
        for (int frame = 0; frame <= 32; ++frame) {
            // The 32 steps between keyframes 0 and 32 span progress 0 to 1, so at frame / 32 the
            // interpolated height must meet the keyframe itself.
            const double height = LuneActivityWave::waveHeight(bar, frame / 32.0);
            EXPECT_NEAR(height, LuneActivityWave::keyframe(bar, frame), 1e-9);
            // The heights follow (sin + 1) * 5 + 4, which runs from 4 at the lowest point to 14 at
            // the highest.
            EXPECT_GE(height, 4);
            EXPECT_LE(height, 14);
        }
    }
    // Bars are shifted by 1.8 radians each.
    EXPECT_NEAR(LuneActivityWave::keyframe(0, 0), 9, 1e-9);
    // The sine of 1.8 is about 0.974, which gives a height of about 13.87, against 9 for the first
    // bar, where the sine is 0.
    EXPECT_NEAR(LuneActivityWave::keyframe(1, 0), (std::sin(1.8) + 1) * 5 + 4, 1e-9);
}

} // namespace

} // namespace luneMarksTest
