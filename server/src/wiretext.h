#pragma once
// The store keeps UTF-8; the wire carries CP949. These helpers guard the crossing in both directions.
#include <optional>
#include <string>
#include <string_view>

namespace server {

// CP949 bytes of a stored text. Stored texts came from the wire or from our own data, so they always
// have a CP949 form; a text that somehow has none (a file edited by hand) keeps its ASCII and shows '?'
// for every other byte rather than being dropped.
std::string ToWire(std::string_view utf8);
// What ToWire and RowField make of a text, appended to out without a copy of its own.
void AppendWireField(std::string& out, std::string_view utf8);

// UTF-8 of a received text, or nullopt when the bytes are not valid CP949 (a lossy conversion would
// store something other than what the user typed).
std::optional<std::string> FromWire(std::string_view cp949);

// A stored text made safe to stand inside a row list: the two separator bytes become blanks, so that
// a value cannot shift the columns of the row or the rows of the list.
std::string RowField(std::string_view utf8);

}  // namespace server
