#pragma once

#include "core/localization/LuneLocalization.h"

namespace ferrolune::test {

// Sets the language of the shared localization (the one LuneL renders through)
// for one scope and puts the previous choice back. The test program keeps the
// shared settings in a private directory, never in the user's.
class SharedLanguage
{
public:
    explicit SharedLanguage(LuneLanguage language) : m_previous(LuneLocalization::shared().selection())
    {
        LuneLocalization::shared().setSelection(language);
    }

    ~SharedLanguage() { LuneLocalization::shared().setSelection(m_previous); }

    SharedLanguage(const SharedLanguage&) = delete;
    SharedLanguage& operator=(const SharedLanguage&) = delete;

private:
    LuneLanguage m_previous;
};

} // namespace ferrolune::test
