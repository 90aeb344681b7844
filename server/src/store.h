#pragma once
// Reads and writes of the customer data: users, code tables, places, the client book.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database.h"
#include "records.h"

namespace server {

inline constexpr std::size_t kClientFields = 15;
using ClientRow = std::array<std::string, kClientFields>;

// The changeable part of an account, in the order of the update request's fields 5 to 27.
struct AccountUpdate {
    std::string password, company, dept, userName, phone, ext, fax, mobile, email;
    std::string placeCode, placeX, placeY, area1, area2, area3, display;
    std::string address, memo, bankCode, accountNo, holder, smsDispatch, smsAd;
};

class Store {
  public:
    explicit Store(Database& db) : db_(db) {}

    std::optional<UserRecord> FindUser(std::string_view loginId);
    std::optional<UserRecord> UserById(std::int64_t id);
    // Rows (code, name) of a basic-data table, ordered by the numeric value of the code.
    std::vector<std::array<std::string, 2>> CodeTable(std::string_view service);
    std::optional<std::string> CodeName(std::string_view service, std::string_view code);
    std::optional<Place> FindPlace(std::string_view code);
    // Places whose 동/읍/면, 표시동, 상세지명 or 시/구/군 contain the text, at most `limit` of them.
    std::vector<Place> SearchPlaces(std::string_view text, int limit);
    std::vector<ClientRow> Clients(std::int64_t customerId);
    // The company of the customer's client with this 거래처명 and 전화1; empty when the book has none.
    std::string ClientCompany(std::int64_t customerId, std::string_view name, std::string_view phone1);
    std::string CompanyOf(std::int64_t customerId);
    void UpdateAccount(std::int64_t userId, const AccountUpdate& update);

  private:
    Database& db_;
};

}  // namespace server
