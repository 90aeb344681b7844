#pragma once
// A list window's column layout as the user left it, kept in "Control.ini": section = the window's
// class name, key "COLUMNINFO", value = the layout's bytes in the letter code of the settings file.
//
// The bytes: a version byte (1), the column count, then per column (in item order) its width (two bytes,
// low first), its place in the header and a flag byte (1 = shown), and last the sort column + 1 (0 = no
// column clicked) and the sort direction. A value that does not decode, or does not fit the window's
// columns, is ignored whole.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lists/reportlist.h"

namespace lists {

inline constexpr const char* kLayoutFileName = "Control.ini";
inline constexpr const char* kLayoutKey = "COLUMNINFO";
inline constexpr std::size_t kLayoutReadBuffer = 8192;

struct ColumnLayout {
    std::vector<int> widths;    // per column
    std::vector<int> places;    // per column: its position in the header, 0 = leftmost
    std::vector<bool> visible;  // per column; at least one is shown
    SortState sort;

    // The layout of a list before the user changed anything.
    static ColumnLayout Defaults(const ListTraits& traits);
};

std::string EncodeLayout(const ColumnLayout& layout);
std::optional<ColumnLayout> DecodeLayout(std::string_view bytes, std::size_t columns);

// nullopt when the file, the section or the key is missing or the value is unusable.
std::optional<ColumnLayout> LoadLayout(const std::string& iniPath, std::string_view section,
                                       std::size_t columns);
// False when the file could not be written (nobody is told: the layout is a convenience).
bool SaveLayout(const std::string& iniPath, std::string_view section, const ColumnLayout& layout);

}  // namespace lists
