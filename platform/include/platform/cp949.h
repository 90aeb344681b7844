#pragma once
// CP949 (Korean Windows code page, also called UHC) text conversion.
//
// Rule for characters CP949 cannot hold: conversion to CP949 is strict. Utf8ToCp949 fails as a whole
// (std::nullopt) when the UTF-8 text is malformed or holds a character without a CP949 code, so a caller
// can tell the user instead of sending a changed text. Conversion from CP949 never fails: a byte
// sequence that is not valid CP949 becomes U+FFFD for each bad byte, so nothing is dropped silently.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

std::optional<std::string> Utf8ToCp949(std::string_view utf8);
// The same, appended to out; false (out unchanged) when the text has no CP949 form.
bool AppendCp949(std::string& out, std::string_view utf8);
std::string Cp949ToUtf8(std::string_view cp949);

// For texts of our own source (message literals): they are known to be convertible.
std::string Cp949(std::string_view utf8Literal);

// The longest prefix of a CP949 text that fits in maxBytes without cutting a double-byte character.
std::string_view Cp949Prefix(std::string_view cp949, std::size_t maxBytes);

}  // namespace platform
