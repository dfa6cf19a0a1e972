/*
 * Checks an address by its text alone, then gives it to the replacement opener if one is set,
 * otherwise to SDL. The check comes first on both routes, so a test's opener sees only addresses
 * that passed.
 */
#include "platform/window/SystemBrowser.h"

#include "platform/core/Log.h"

#include <SDL.h>

#include <cctype>

namespace platform::SystemBrowser {
namespace {

// Created on first use, so setOpener also works from a static initialiser. Empty means the
// system's opener.
std::function<bool(const std::string&)>& Opener() {
    static std::function<bool(const std::string&)> opener;
    return opener;
}

// Only the text is lowered, so the prefix must be passed in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

} // namespace

bool isWebAddress(std::string_view url) {
    size_t rest = 0;
    if (StartsWithNoCase(url, "https://")) rest = 8;
    else if (StartsWithNoCase(url, "http://")) rest = 7;
    else return false;
    if (url.size() == rest || url[rest] == '/') return false; // no host
    // Bytes are read unsigned, so UTF-8 bytes above 0x7F pass instead of comparing as negative.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

bool openUrl(const std::string& url) {
    if (!isWebAddress(url)) {
        Log::warning("Not opening '" + url + "': only http and https addresses are opened");
        return false;
    }
    if (Opener()) return Opener()(url);
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::warning("Could not open " + url + ": " + SDL_GetError());
        return false;
    }
    return true;
}

void setOpener(std::function<bool(const std::string&)> opener) { Opener() = std::move(opener); }

} // namespace platform::SystemBrowser
