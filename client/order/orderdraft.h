#pragma once
// The order being typed, kept in the work folder so that a crash or a lost connection loses nothing:
// written as the user edits (through a temporary file and a rename), one file per branch and ID so that
// users sharing a PC keep their own, read back after the next login of the same branch and ID, removed
// once an order has been accepted. CP949 lines "key=value" with the
// line ends, backslashes and field separators of a value escaped. The password and 보안메모 are never
// part of it.
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "order/orderform.h"

namespace order {

// Earlier versions kept one draft for the whole work folder under this name; a draft found there is
// still read back for the user it belongs to.
inline constexpr const char* kSharedDraftFileName = "OrderDraft.txt";

// The draft file of this branch and ID in the work folder (which ends with '/').
std::string DraftPath(const std::string& workFolder, const std::string& branch, const std::string& loginId);

std::string DraftText(const std::string& branch, const std::string& loginId, const OrderForm& form);
// nullopt when the text is not a draft of this branch and ID.
std::optional<OrderForm> ParseDraft(const std::string& text, const std::string& branch,
                                    const std::string& loginId);

bool SaveDraft(const std::string& path, const std::string& branch, const std::string& loginId,
               const OrderForm& form);
std::optional<OrderForm> LoadDraft(const std::string& path, const std::string& branch,
                                   const std::string& loginId);
void RemoveDraft(const std::string& path);
// The user's draft; one of theirs still in the shared file moves to their own file.
std::optional<OrderForm> LoadUserDraft(const std::string& workFolder, const std::string& branch,
                                       const std::string& loginId);

// A draft is read back from a file anything may have changed: every value goes through the checks typed
// text goes through (CP949, no NUL or field separator), indexes must fit their tables and the time its
// lists. A value that fails is replaced by the one from `fresh` (the form as a new login makes it); the
// names of the replaced values come back (UTF-8) so that the user can be told.
std::vector<std::string> CheckRestoredDraft(OrderForm& form, const OrderForm& fresh,
                                            const core::BasicData& tables);

}  // namespace order
