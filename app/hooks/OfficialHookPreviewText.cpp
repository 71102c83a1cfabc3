/*
 * Splits the text of a configuration preview into the entries to show and the planner's fixed
 * sentences, which become notes passed through LuneL. JSON is tried first, and known sentences are
 * taken out of its top-level fields. Text that is not a JSON object is read as lines with leading
 * comments. Both paths match one table exactly, so an unknown or altered sentence stays in the
 * entries.
 */
#include "app/hooks/OfficialHookPreviewText.h"

#include "core/localization/LuneL.h"

#include <algorithm>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

// The key matters only for JSON previews; comment lines are matched by the English text alone.
struct KnownSentence
{
    const char* key;
    const char* english;
    const char16_t* source;
};

// The planner's fixed sentences, in the order the sheet shows them.
constexpr KnownSentence known[] = {
    {"purpose", "Enable official local status hooks and optional status-line quota",
     u"启用官方本机状态事件，以及可选的状态栏额度。"},
    {"purpose", "Remove exact Ferrolune-owned entries; preserve later user changes",
     u"只移除 Ferrolune 自有的条目，保留你之后做的改动。"},
    {"purpose", "Enable official local turn start and interruption hooks",
     u"启用官方本机轮次开始与中断事件。"},
    {"formatting",
     "Changed hooks/statusLine are formatted with the existing indentation; unrelated top-level fields "
     "retain their bytes.",
     u"改动的 hooks 与 statusLine 沿用文件现有的缩进；其他顶层字段逐字节保持不变。"},
    {"formatting",
     "Only Ferrolune's [[hooks]] tables are appended or taken out; every other line keeps its bytes.",
     u"只追加或取出 Ferrolune 自有的 [[hooks]] 表；其他各行逐字节保持不变。"},
};

// A TOML preview (Kimi Code's): its leading comment lines that are known sentences become notes.
OfficialHookPreviewText fromComments(const QString& preview)
{
    OfficialHookPreviewText text{.entries = preview, .notes = {}};
    const QStringList lines = preview.split(u'\n');
    qsizetype taken = 0;
    for (const QString& line : lines) {
        const auto sentence =
            std::find_if(std::begin(known), std::end(known), [&](const KnownSentence& each) {
                return line == u"# "_s + QLatin1StringView(each.english);
            });
        // The first line that is no known sentence ends the search. With one known comment, a
        // blank line and "[[hooks]]", taken is 1 and the trimmed entries are "[[hooks]]".
        if (sentence == std::end(known))
            break;
        text.notes.append(LuneL(QString::fromUtf16(sentence->source)));
        ++taken;
    }
    if (taken > 0)
        text.entries = lines.mid(taken).join(u'\n').trimmed();
    return text;
}

} // namespace

OfficialHookPreviewText OfficialHookPreviewText::make(const QString& preview)
{
    OfficialHookPreviewText text{.entries = preview, .notes = {}};
    // With exceptions off, malformed text yields a discarded value, which is no object and so
    // falls through to the comment reader.
    nlohmann::json document = nlohmann::json::parse(preview.toStdString(), nullptr, false);
    if (!document.is_object())
        return fromComments(preview);
    // Stays false when nothing matched, and the entries then keep the preview's own text instead
    // of a rewritten one.
    bool moved = false;
    for (const KnownSentence& sentence : known) {
        const auto found = document.find(sentence.key);
        // The type test must come before get_ref, which throws on a value that is not a string.
        if (found != document.end() && found->is_string() &&
            found->get_ref<const std::string&>() == sentence.english) {
            text.notes.append(LuneL(QString::fromUtf16(sentence.source)));
            // The iterator is not used after this. Later rows with the same key look it up afresh
            // and find nothing.
            document.erase(found);
            moved = true;
        }
    }
    // Written as the planner writes it: two spaces, keys in order, "/" as it is.
    if (moved)
        text.entries =
            QString::fromStdString(document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
    return text;
}

} // namespace ferrolune
