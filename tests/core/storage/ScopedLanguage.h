#pragma once

#include "core/localization/LuneLocalization.h"

namespace ferrolune::test {

// Selects an interface language for one test and puts the previous choice back.
class ScopedLanguage
{
public:
    explicit ScopedLanguage(LuneLanguage language) : m_previous(LuneLocalization::shared().selection())
    {
        LuneLocalization::shared().setSelection(language);
    }
    ~ScopedLanguage() { LuneLocalization::shared().setSelection(m_previous); }
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;

private:
    LuneLanguage m_previous;
};

} // namespace ferrolune::test
