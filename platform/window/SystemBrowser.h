#pragma once
// Opens web links in the user's browser (SDL hands them to the desktop's
// opener). Only absolute http and https addresses without spaces or control
// characters are opened; anything else is logged and refused, since the
// addresses come from data files.

#include <functional>
#include <string>
#include <string_view>

namespace platform::SystemBrowser {

// True when the address is one openUrl would pass on.
bool isWebAddress(std::string_view url);
// False (logged) when refused or when the system could not open it.
bool openUrl(const std::string& url);

// Replaces the system's opener (tests); nullptr restores it.
void setOpener(std::function<bool(const std::string&)> opener);

} // namespace platform::SystemBrowser
