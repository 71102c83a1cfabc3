#include "app/hooks/OfficialHookPreviewText.h"

#include "core/localization/LuneL.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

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
    {"formatting",
     "Changed hooks/statusLine are formatted with the existing indentation; unrelated top-level fields "
     "retain their bytes.",
     u"改动的 hooks 与 statusLine 沿用文件现有的缩进；其他顶层字段逐字节保持不变。"},
};

} // namespace

OfficialHookPreviewText OfficialHookPreviewText::make(const QString& preview)
{
    OfficialHookPreviewText text{.entries = preview, .notes = {}};
    nlohmann::json document = nlohmann::json::parse(preview.toStdString(), nullptr, false);
    if (!document.is_object())
        return text;
    bool moved = false;
    for (const KnownSentence& sentence : known) {
        const auto found = document.find(sentence.key);
        if (found != document.end() && found->is_string() &&
            found->get_ref<const std::string&>() == sentence.english) {
            text.notes.append(LuneL(QString::fromUtf16(sentence.source)));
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
