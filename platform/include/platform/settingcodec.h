#pragma once
// The letter code of remembered settings: every byte becomes two capital letters, low nibble first,
// so that CP949 identifiers survive any editor and any profile-file reader.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

std::string EncodeSetting(std::string_view bytes);

// nullopt for an empty value or one that is not a valid letter code (a letter outside 'A'..'P'): a
// damaged file then reads as "nothing remembered" instead of as invented bytes. A trailing unpaired
// letter is ignored.
std::optional<std::string> DecodeSetting(std::string_view letters);

}  // namespace platform
