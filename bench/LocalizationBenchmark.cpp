#include "core/localization/LuneLocalization.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

// A localization over a throw-away settings file, with the catalog and patterns
// already built, so each iteration measures one lookup.
struct Localization
{
    explicit Localization(LuneLanguage language)
        : localization(std::make_unique<QSettings>(directory.filePath(u"settings.ini"_s), QSettings::IniFormat),
                       QStringList{u"en-US"_s})
    {
        localization.setSelection(language);
        localization.display(u"warm up"_s);
    }

    QTemporaryDir directory;
    LuneLocalization localization;
};

// Misses both exact lookups and every pattern: the worst case.
void displayUnknownText(benchmark::State& state)
{
    Localization fixture(LuneLanguage::english);
    const auto text = u"npm run dev exited with status 1 after 42 seconds"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.localization.display(text));
}
BENCHMARK(displayUnknownText);

// An English text rendered from a template, shown in Chinese.
void displayTemplatedText(benchmark::State& state)
{
    Localization fixture(LuneLanguage::simplifiedChinese);
    const auto text =
        u"Detected 3 agents. Select one to connect. Supported integrations are built in; no extra scripts are needed."_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.localization.display(text));
}
BENCHMARK(displayTemplatedText);

// A short templated text that only a late, unspecific pattern recognises.
void displayShortTemplatedText(benchmark::State& state)
{
    Localization fixture(LuneLanguage::simplifiedChinese);
    const auto text = u"Continue in Codex"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.localization.display(text));
}
BENCHMARK(displayShortTemplatedText);

void displayCatalogText(benchmark::State& state)
{
    Localization fixture(LuneLanguage::english);
    const auto text = u"复制标题"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.localization.display(text));
}
BENCHMARK(displayCatalogText);

void renderWithValues(benchmark::State& state)
{
    Localization fixture(LuneLanguage::english);
    const LuneLocalizedMessage message{u"{0} {1}额度"_s, {u"3"_s, u"Codex"_s}};
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.localization.render(message));
}
BENCHMARK(renderWithValues);

} // namespace
