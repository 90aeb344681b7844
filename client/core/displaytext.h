#pragma once
// CP949 bytes and QString meet only here, where texts are shown or typed.
#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace core {

class MessageBoxes;

QString FromCp949(std::string_view cp949);

// nullopt when the text holds a character CP949 cannot hold.
std::optional<std::string> ToCp949(const QString& text);

// The first character of the text that CP949 cannot hold; empty when there is none.
QString FirstUnencodable(const QString& text);

// Bytes the text takes in CP949, a character that has no CP949 form counted as two.
std::size_t Cp949Length(const QString& text);

// Converts what the user typed into a field for a request. When a character cannot be sent (no CP949
// form, or a NUL or field separator byte), the user is told which field and which character, and nullopt
// comes back so that no request goes out changed.
std::optional<std::string> TypedToCp949(const QString& text, const QString& fieldName, MessageBoxes& boxes);

}  // namespace core
