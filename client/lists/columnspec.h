#pragma once
// One column of a list as its window's static table defines it.
#include <cstdint>

namespace lists {

inline constexpr int kAlignCentre = 1;
inline constexpr int kAlignRight = 2;

struct ColumnSpec {
    int kind;                  // header icon selector; 2 (no icon) in every table
    const char* internalName;  // empty in every table
    const char* caption;       // header text, UTF-8
    int width;                 // initial width in pixels
    int headerStyle;           // kept with the column, not read
    int alignment;             // kAlignCentre, kAlignRight, anything else left
    std::uint8_t flag;         // not read
    int visible;               // 1 shown at first, 0 hidden at first
};

}  // namespace lists
