/*
 * Keeps a list's column widths, column order, visibility and sort as a short byte record stored in
 * an ini profile. Defaults takes these from the list's traits. EncodeLayout writes a version byte,
 * a column count, four bytes per column and two sort bytes. DecodeLayout accepts only a record of
 * exactly that shape and those ranges, and returns nullopt for anything else. LoadLayout reads the
 * text, turns it into bytes and decodes it, and SaveLayout runs the same steps in reverse.
 */
#include "lists/columnlayout.h"

#include <algorithm>

#include "platform/profile.h"
#include "platform/settingcodec.h"

namespace lists {
namespace {

// DecodeLayout rejects any record whose first byte differs from this.
constexpr unsigned char kVersion = 1;
// Widths are stored in two bytes, so they are clamped to 0..65535.
constexpr int kMaxWidth = 0xFFFF;

}  // namespace

ColumnLayout ColumnLayout::Defaults(const ListTraits& traits) {
    ColumnLayout layout;
    for (std::size_t i = 0; i < traits.columns.size(); ++i) {
        layout.widths.push_back(traits.columns[i].width);
        layout.places.push_back(static_cast<int>(i));
        layout.visible.push_back(traits.columns[i].visible != 0);
    }
    return layout;
}

std::string EncodeLayout(const ColumnLayout& layout) {
    const std::size_t n = layout.widths.size();
    std::string out;
    out.push_back(static_cast<char>(kVersion));
    // The count fits in one byte; DecodeLayout refuses more than 255 columns.
    out.push_back(static_cast<char>(n));
    for (std::size_t i = 0; i < n; ++i) {
        const int width = std::clamp(layout.widths[i], 0, kMaxWidth);
        out.push_back(static_cast<char>(width & 0xFF));
        // Low byte first: a width of 300 is written as 0x2C then 0x01.
        out.push_back(static_cast<char>(width >> 8));
        out.push_back(static_cast<char>(layout.places[i]));
        out.push_back(static_cast<char>(layout.visible[i] ? 1 : 0));
    }
    // The sort column is stored plus one, so -1 becomes 0. Any direction other than 1 is stored as
    // 0.
    out.push_back(static_cast<char>(layout.sort.column + 1));
    out.push_back(static_cast<char>(layout.sort.direction == 1 ? 1 : 0));
    return out;
}

std::optional<ColumnLayout> DecodeLayout(std::string_view bytes, std::size_t columns) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // The size must match the count exactly: 3 columns need 2 + 12 + 2 = 16 bytes.
    if (columns == 0 || columns > 255 || bytes.size() != 2 + 4 * columns + 2) return std::nullopt;
    if (at(0) != kVersion || at(1) != columns) return std::nullopt;
    ColumnLayout layout;
    std::vector<bool> placeTaken(columns, false);
    bool anyVisible = false;
    for (std::size_t i = 0; i < columns; ++i) {
        const std::size_t p = 2 + 4 * i;
        const int place = at(p + 2);
        // Places must form a permutation: each one is below the column count and none repeats.
        // Visibility bytes must be 0 or 1.
        if (static_cast<std::size_t>(place) >= columns || placeTaken[place] || at(p + 3) > 1)
            return std::nullopt;
        placeTaken[place] = true;
        layout.widths.push_back(at(p) | at(p + 1) << 8);
        layout.places.push_back(place);
        layout.visible.push_back(at(p + 3) == 1);
        anyVisible = anyVisible || at(p + 3) == 1;
    }
    const std::size_t tail = 2 + 4 * columns;
    // At least one column must stay visible. A sort byte up to the column count decodes to -1
    // through columns - 1.
    if (!anyVisible || at(tail) > columns || at(tail + 1) > 1) return std::nullopt;
    layout.sort.column = static_cast<int>(at(tail)) - 1;
    layout.sort.direction = at(tail + 1);
    return layout;
}

std::optional<ColumnLayout> LoadLayout(const std::string& iniPath, std::string_view section,
                                       std::size_t columns) {
    const std::string letters =
        platform::GetProfileString(iniPath, section, kLayoutKey, "", kLayoutReadBuffer);
    // A value that filled the buffer was cut short.
    if (letters.empty() || letters.size() >= kLayoutReadBuffer - 1) return std::nullopt;
    const auto bytes = platform::DecodeSetting(letters);
    if (!bytes) return std::nullopt;
    return DecodeLayout(*bytes, columns);
}

bool SaveLayout(const std::string& iniPath, std::string_view section, const ColumnLayout& layout) {
    return platform::WriteProfileString(iniPath, section, kLayoutKey,
                                        platform::EncodeSetting(EncodeLayout(layout)));
}

}  // namespace lists
