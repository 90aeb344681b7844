#include "lists/rowsearch.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lists {
namespace {

// The first place from `from` on where the needle starts, or `end`. Sixteen places are looked at
// together where the processor has SSE2: only those whose first and last bytes both fit are compared
// whole, which in Korean text (where a few lead bytes are everywhere) is rarely more than the real ones.
const char* FindNext(const char* from, const char* end, std::string_view needle) {
    const std::size_t m = needle.size();
    if (static_cast<std::size_t>(end - from) < m) return end;
    const char* const lastStart = end - m;
    const char* p = from;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(needle.front());
    const __m128i last = _mm_set1_epi8(needle.back());
    for (; lastStart - p >= 15; p += 16) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + m - 1));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, last))));
        while (mask) {
            const char* at = p + __builtin_ctz(mask);
            if (std::memcmp(at, needle.data(), m) == 0) return at;
            mask &= mask - 1;
        }
    }
#endif
    for (; p <= lastStart; ++p)
        if (*p == needle.front() && std::memcmp(p, needle.data(), m) == 0) return p;
    return end;
}

// Whether `at` bytes into a CP949 text is where a character starts.
bool OnBoundary(const char* text, std::size_t at) {
    std::size_t i = 0;
    while (i < at) i += static_cast<unsigned char>(text[i]) >= 0x81 ? 2 : 1;
    return i == at;
}

// The search over rows [row, rows): their text is one piece, from the first one's start to the last one's
// end.
void FindInRows(const RowStore& store, std::string_view needle, const std::vector<bool>& searched,
                std::size_t row, std::size_t rows, std::uint8_t* hit) {
    const std::size_t columns = store.columns();
    const char* const base = store.Text().data();
    const char* const end = base + store.CellStart(rows * columns);
    for (const char* p = base + store.CellStart(row * columns); row < rows;) {
        const char* at = FindNext(p, end, needle);
        if (at == end) return;
        const std::size_t pos = static_cast<std::size_t>(at - base);
        while (store.CellStart((row + 1) * columns) <= pos) ++row;
        std::size_t cell = row * columns;
        while (store.CellStart(cell + 1) <= pos) ++cell;
        const std::size_t start = store.CellStart(cell);
        // A cell ends one byte before the next one starts: a match must fit before that byte.
        const bool fits = pos + needle.size() < store.CellStart(cell + 1);
        if (fits && searched.size() > cell - row * columns && searched[cell - row * columns] &&
            OnBoundary(base + start, pos - start)) {
            hit[row] = 1;
            if (++row == rows) return;
            p = base + store.CellStart(row * columns);
        } else {
            p = at + 1;
        }
    }
}

constexpr unsigned kMostThreads = 4;

}  // namespace

void FindRowsHolding(const RowStore& store, std::string_view needle, const std::vector<bool>& searched,
                     std::vector<std::uint8_t>& hit, std::size_t rowsPerThread) {
    const std::size_t rows = store.size();
    hit.assign(rows, needle.empty() ? 1 : 0);
    if (needle.empty() || rows == 0) return;
    // The scan reads the whole text once: on a long list it is split among the cores, each taking its own
    // rows (and writing only their bytes of hit).
    const std::size_t parts =
        std::clamp<std::size_t>(std::min<std::size_t>(std::thread::hardware_concurrency(), kMostThreads), 1,
                                std::max<std::size_t>(1, rows / std::max<std::size_t>(1, rowsPerThread)));
    std::vector<std::thread> helpers;
    for (std::size_t k = 1; k < parts; ++k)
        helpers.emplace_back(FindInRows, std::cref(store), needle, std::cref(searched), rows * k / parts,
                             rows * (k + 1) / parts, hit.data());
    FindInRows(store, needle, searched, 0, rows / parts, hit.data());
    for (std::thread& t : helpers) t.join();
}

}  // namespace lists
