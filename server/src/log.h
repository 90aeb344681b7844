#pragma once
// One line per event on stderr; lines from many connection threads never interleave.
#include <string_view>

namespace server {

void LogLine(std::string_view line);

}  // namespace server
