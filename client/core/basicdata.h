#pragma once
// The seven basic-data code tables, loaded once after login. A table that could not be loaded stays
// null here; screens read it through the accessors, which give an empty table instead.
#include <array>
#include <memory>
#include <string>

#include "core/codetable.h"

namespace core {

// Seen by the user: the name a failure box shows ("Error: <name> <request>"), kept as it always was.
inline constexpr const char* kBasicDataMethod = "CMerintaDlg::GetBasicData";

class Services;

enum class BasicTable {
    PaymentType,   // "148": order form 지불유형
    RouteType,     // "186": 경로구분
    GoodsType,     // "187": 물품종류
    VehicleType,   // "188": 차량종류
    VehicleKind2,  // "190": second list of "차종 선택"
    VehicleKind1,  // "191": first list of "차종 선택"
    Bank,          // "G": account tab banks
};
inline constexpr std::size_t kBasicTableCount = 7;

class BasicData {
  public:
    // The loading order; also the order of the enum.
    static constexpr std::array<const char*, kBasicTableCount> kServiceCodes = {"148", "186", "187", "188",
                                                                                "190", "191", "G"};

    // Loads the tables in order and stops at the first transport failure, which it reports as
    // "Error: CMerintaDlg::GetBasicData <request>"; the tables after it stay unloaded.
    bool Load(Services& service, const std::string& accountKey);

    bool IsLoaded(BasicTable t) const { return tables_[Index(t)] != nullptr; }
    const CodeTable& Table(BasicTable t) const;
    void Set(BasicTable t, std::unique_ptr<CodeTable> table) { tables_[Index(t)] = std::move(table); }
    void Clear();

    const CodeTable& PaymentTypeTable() const { return Table(BasicTable::PaymentType); }
    const CodeTable& RouteTypeTable() const { return Table(BasicTable::RouteType); }
    const CodeTable& GoodsTypeTable() const { return Table(BasicTable::GoodsType); }
    const CodeTable& VehicleTypeTable() const { return Table(BasicTable::VehicleType); }
    const CodeTable& VehicleKindTable1() const { return Table(BasicTable::VehicleKind1); }
    const CodeTable& VehicleKindTable2() const { return Table(BasicTable::VehicleKind2); }
    const CodeTable& BankTable() const { return Table(BasicTable::Bank); }

    // The request text of one table: account key and service code; the bank table has no account key.
    static std::string RequestText(BasicTable t, const std::string& accountKey);
    static std::uint16_t PacketCode(BasicTable t);

  private:
    static std::size_t Index(BasicTable t) { return static_cast<std::size_t>(t); }
    std::array<std::unique_ptr<CodeTable>, kBasicTableCount> tables_;
};

}  // namespace core
