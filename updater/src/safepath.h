#pragma once
// Keeps every file the updater writes inside its program folder, whatever names the server lists.
#include <string>
#include <string_view>

namespace updater {

// A relative name with "/" between folders and a file name at the end; false for an absolute name, a
// ".." part, a backslash, a control character, a name that ends in a folder, or one with a character
// that CP949 (the version file's code page) cannot hold.
bool IsSafeRelativeName(std::string_view name);

// Creates the folders of relativeFolder (parts joined by "/") under root, which ends with "/". A part
// that exists already is fine as long as it resolves (links followed) inside root. On false, error holds
// errno, or EXDEV when a part leads outside root.
bool MakeDirectoriesInside(const std::string& root, std::string_view relativeFolder, int& error);

}  // namespace updater
