#include "core/localization/LuneLocalization.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

// A localization over a throw-away settings file, with the catalog and patterns
// already built, so each iteration measures one lookup.
struct Localization
{
    explicit Localization(LuneLanguage language)
        : localization(
              std::make_unique<QSettings>(directory.filePath(u"settings.ini"_s), QSettings::IniFormat),
              QStringList{u"en-US"_s})
    {
        localization.setSelection(language);
        localization.display(u"warm up"_s);
    }

    QTemporaryDir directory;
    LuneLocalization localization;
};

void display(benchmark::State& state, LuneLanguage language, const QString& text)
{
    Localization fixture(language);
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.localization.display(text));
}
// Misses both exact lookups and every pattern: the worst case.
BENCHMARK_CAPTURE(display, unknownText, LuneLanguage::english,
                  u"npm run dev exited with status 1 after 42 seconds"_s);
// An English text rendered from a template, shown in Chinese.
BENCHMARK_CAPTURE(
    display, templatedText, LuneLanguage::simplifiedChinese,
    u"Detected 3 agents. Select one to connect. Supported integrations are built in; no extra scripts are needed."_s);
// A short templated text that only a late, less specific pattern recognises.
BENCHMARK_CAPTURE(display, shortTemplatedText, LuneLanguage::simplifiedChinese, u"Continue in Codex"_s);
BENCHMARK_CAPTURE(display, catalogText, LuneLanguage::english, u"复制标题"_s);

void renderWithValues(benchmark::State& state)
{
    Localization fixture(LuneLanguage::english);
    const LuneLocalizedMessage message{u"{0} {1}额度"_s, {u"3"_s, u"Codex"_s}};
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.localization.render(message));
}
BENCHMARK(renderWithValues);

} // namespace
