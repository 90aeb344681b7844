// The shared library must export the eight functions and nothing else: the client binds them by name,
// and anything more would leak our internals (and the sanitizer runtime's) into its namespace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace {

std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
    std::string command = "nm -D --defined-only '" + library + "'";
    std::set<std::string> names;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return names;
    char line[1024];
    while (fgets(line, sizeof line, pipe)) {
        std::istringstream in(line);
        std::string address, type, name;
        if (!(in >> address >> type >> name)) continue;
        names.insert(name.substr(0, name.find('@')));
    }
    pclose(pipe);
    return names;
}

TEST(Exports, ExactlyTheEightFunctions) {
    const std::set<std::string> expected = {"net_Init",       "net_Free",       "net_Connect",
                                            "net_Disconnect", "net_Request",    "net_RequestAsync",
                                            "net_GetErrorNo", "net_GetErrorMsg"};
    EXPECT_EQ(DefinedDynamicSymbols(ZELVORIN_NET_LIBRARY), expected);
}

}  // namespace
