#pragma once
// Which rows of a store hold a text in one of some columns, as ContainsCp949 decides for a cell: one pass
// through the rows' text in the order it lies in memory, instead of a search in every cell. A search box
// over a million rows answers within a keystroke or two.
#include <cstdint>
#include <string_view>
#include <vector>

#include "lists/rowstore.h"

namespace lists {

// Below this many rows a search is quicker in one thread than split among the cores.
inline constexpr std::size_t kRowsPerThread = 200000;

// hit[row] becomes 1 for every row with a cell of a searched column (searched[column] true) that holds the
// needle starting on a character boundary, 0 for the others. An empty needle is in every row. A long list
// is searched by several threads, each given at least rowsPerThread rows.
void FindRowsHolding(const RowStore& store, std::string_view needle, const std::vector<bool>& searched,
                     std::vector<std::uint8_t>& hit, std::size_t rowsPerThread = kRowsPerThread);

}  // namespace lists
