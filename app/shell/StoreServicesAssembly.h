#pragma once

#include "app/store/StoreServices.h"

namespace ferrolune {

// The store's services as the application runs them: the real ones that have landed, inert
// stand-ins for the rest.
class StoreServicesAssembly final
{
public:
    // `settings` outlives the store; `home` is where the agents keep their sessions.
    static StoreServices assemble(const QString& dataDirectory, LuneAppSettingsInterface& settings,
                                  const QString& home, StoreServices::Environment environment);
};

} // namespace ferrolune
