#pragma once
// The order being typed, kept in the work folder so that a crash or a lost connection loses nothing:
// written as the user edits (through a temporary file and a rename), read back after the next login of
// the same branch and ID, removed once an order has been accepted. CP949 lines "key=value" with the
// line ends, backslashes and field separators of a value escaped. The password and 보안메모 are never
// part of it.
#include <optional>
#include <string>

#include "order/orderform.h"

namespace order {

inline constexpr const char* kDraftFileName = "OrderDraft.txt";

std::string DraftText(const std::string& branch, const std::string& loginId, const OrderForm& form);
// nullopt when the text is not a draft of this branch and ID.
std::optional<OrderForm> ParseDraft(const std::string& text, const std::string& branch,
                                    const std::string& loginId);

bool SaveDraft(const std::string& path, const std::string& branch, const std::string& loginId,
               const OrderForm& form);
std::optional<OrderForm> LoadDraft(const std::string& path, const std::string& branch,
                                   const std::string& loginId);
void RemoveDraft(const std::string& path);

}  // namespace order
