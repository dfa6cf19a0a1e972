#pragma once
// UTF-8 helpers: decoding to code points (malformed bytes become U+FFFD, one
// per bad byte), encoding, and counting and cutting by code points.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui::utf8 {

inline constexpr uint32_t kReplacement = 0xFFFD;

// Decodes one code point at text[pos], advancing pos past it.
uint32_t next(std::string_view text, size_t& pos);
std::vector<uint32_t> decode(std::string_view text);
void append(std::string& out, uint32_t codepoint);
size_t length(std::string_view text); // code points
// The first `count` code points.
std::string_view prefix(std::string_view text, size_t count);
// Removes the last code point; false when empty.
bool popBack(std::string& text);

} // namespace platform::ui::utf8
