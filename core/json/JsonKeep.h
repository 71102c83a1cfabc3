#pragma once

#include "core/json/JsonText.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ferrolune {

// The parts of a JSON text a reader uses, so that the rest is checked but never held in memory.
// parse() accepts exactly the texts parseJson accepts and gives the document parseJson would,
// less what this leaves out: an object keeps only the members named, an array its elements only
// when they are asked for. A value keeps its kind: a scalar stays as it is, an object or array
// of which nothing is asked stays, empty.
class JsonKeep final
{
public:
    // Keeps the value and everything in it.
    static JsonKeep all();

    JsonKeep() = default;

    // Keeps the member `key` of an object, as `keep` says (its kind only, when not given).
    JsonKeep& member(std::string key);
    JsonKeep& member(std::string key, JsonKeep keep);
    // Keeps every element of an array, as `keep` says.
    JsonKeep& elements(JsonKeep keep);
    // Keeps the elements of an array, as `keep` says, up to the first that `valid` refuses, which
    // is kept, and of the others at most `validCap`: for a reader that fails on the first element
    // it refuses and, past the cap, fails whatever the elements are, no element left out can
    // change its outcome. `valid` must not throw. Such a keep counts the array being read: it
    // serves one parse at a time.
    JsonKeep& elementsUntilRefused(JsonKeep keep, std::function<bool(const Json&)> valid,
                                   std::size_t validCap = SIZE_MAX);
    // Hands each element of an array, as `keep` says, to `fold` once it is complete, and keeps
    // none: the array stays, empty, for a reader that needs what it makes of the elements rather
    // than the elements, so that it holds no more than that. `begin` runs as each such array
    // starts. Neither may throw; such a keep serves one parse at a time.
    JsonKeep& elementsFolded(JsonKeep keep, std::function<void()> begin,
                             std::function<void(const Json&)> fold);
    // Keeps the members of an object that are not named, each as the compact text of its value
    // (a value of jsonFromCompactText), written as it is read and never built as values: for a
    // writer that puts back what it does not know, however many values that holds.
    JsonKeep& othersAsText();

    // Throws JsonDecodeError as parseJson does.
    Json parse(std::string_view text) const;

    // How the member `key` is kept, or nothing when it is left out.
    const JsonKeep* find(std::string_view key) const;
    bool keepsOthersAsText() const { return m_othersAsText; }
    // How elements are kept, or nothing when they are left out.
    const JsonKeep* elementKeep() const { return m_all ? this : m_elements.get(); }

    // What decides, per array, whether a complete element stays in it.
    struct Filter
    {
        std::function<void()> begin;
        std::function<bool(const Json&)> keeps;
    };
    const Filter* filter() const { return m_filter.get(); }

private:
    bool m_all = false;
    bool m_othersAsText = false;
    std::vector<std::pair<std::string, JsonKeep>> m_members;
    std::shared_ptr<const JsonKeep> m_elements;
    std::shared_ptr<const Filter> m_filter;
};

} // namespace ferrolune
