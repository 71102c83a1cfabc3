#pragma once

namespace ferrolune {

// The application's menu of key equivalents; rebuilt whole at launch and on a language change.
class MainMenuInterface
{
public:
    virtual ~MainMenuInterface() = default;

    virtual void configure() = 0;

protected:
    MainMenuInterface() = default;
    MainMenuInterface(const MainMenuInterface&) = default;
    MainMenuInterface& operator=(const MainMenuInterface&) = default;
};

} // namespace ferrolune
