#pragma once
// The columns of a file of orders, found by their header names.
#include <array>
#include <string>
#include <vector>

namespace batch {

enum class Column {
    Origin,       // 출발지: optional, else the session's base place
    Destination,  // 도착지: the place text to search
    Company,      // 도착지회사명
    Contact,      // 담당자/부서
    Phone,        // 전화번호
    Mobile,       // 핸드폰
    Route,        // 경로구분, by its name in the code table
    Vehicle,      // 차량종류
    Goods,        // 물품종류
    Payment,      // 지불유형
    GoodsName,    // 물품명
    Message,      // 전달사항
    Remarks,      // 기타사항
    Reservation,  // 예약일시
    Result,       // 결과: written by "결과 저장", read back when that file is imported
    Reason,       // 사유
};
inline constexpr std::size_t kColumnCount = 16;
// The columns of a template: every one but the two the results add.
inline constexpr std::size_t kTemplateColumns = 14;

inline constexpr std::array<const char*, kColumnCount> kHeaderNames = {
    "출발지",   "도착지",   "도착지회사명", "담당자/부서", "전화번호", "핸드폰",   "경로구분", "차량종류",
    "물품종류", "지불유형", "물품명",       "전달사항",    "기타사항", "예약일시", "결과",     "사유"};

struct ColumnMap {
    std::array<int, kColumnCount> index{};  // the file's column of each, -1 when absent
    std::vector<std::string> unknown;       // headers that name no column, as written
    std::string missing;                    // a required header the file lacks; empty when none

    int operator[](Column c) const { return index[static_cast<std::size_t>(c)]; }
};

ColumnMap MapColumns(const std::vector<std::string>& headers);

// A row's cell of the column; empty when the file lacks the column or the row stops short of it.
const std::string& CellOf(const std::vector<std::string>& cells, const ColumnMap& map, Column c);

const char* HeaderName(Column c);

}  // namespace batch
