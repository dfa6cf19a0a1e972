/*
 * Reads, writes, counts and cuts UTF-8 by code point. The functions that read text step through it
 * with next, so they agree on how malformed bytes are counted.
 */
#include "platform/ui/Utf8.h"

namespace platform::ui::utf8 {

// pos must be inside the text. It moves on by at least one byte, which is what ends the callers'
// loops.
uint32_t next(std::string_view s, size_t& pos) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t lead = byte(pos);
    int extra = 0;
    // min is the smallest value that needs the sequence length, used below to refuse overlong
    // forms.
    uint32_t cp = 0, min = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, min = 0x10000;
    } else {
        ++pos;
        return kReplacement;
    }
    if (pos + extra >= s.size()) {
        ++pos;
        return kReplacement;
    }
    for (int i = 1; i <= extra; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) {
            // Skips the lead byte only, so the bytes after it are tried afresh: E2 41 42 reads as
            // U+FFFD, A, B.
            ++pos;
            return kReplacement;
        }
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    // Refuses overlong forms (C0 80 decodes to 0, below 0x80), values past the Unicode range and
    // surrogates.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += 1 + extra;
    return cp;
}

std::vector<uint32_t> decode(std::string_view text) {
    std::vector<uint32_t> out;
    // An upper bound, since a code point takes at least one byte.
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) out.push_back(next(text, pos));
    return out;
}

void append(std::string& out, uint32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

size_t length(std::string_view text) {
    size_t n = 0;
    for (size_t pos = 0; pos < text.size(); ++n) next(text, pos);
    return n;
}

std::string_view prefix(std::string_view text, size_t count) {
    size_t pos = 0;
    for (size_t n = 0; n < count && pos < text.size(); ++n) next(text, pos);
    // A view into the caller's text, valid only as long as that text.
    return text.substr(0, pos);
}

bool popBack(std::string& text) {
    if (text.empty()) return false;
    size_t cut = text.size() - 1;
    // Step back over continuation bytes, at most three.
    for (int i = 0; i < 3 && cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80; ++i) --cut;
    size_t pos = cut;
    // Decoding again checks the cut: for 'a' followed by a stray 80, it ends after the 'a', so
    // only the stray byte goes.
    next(text, pos);
    if (pos != text.size()) cut = text.size() - 1; // not one whole sequence: drop the last byte only
    text.erase(cut);
    return true;
}

} // namespace platform::ui::utf8
