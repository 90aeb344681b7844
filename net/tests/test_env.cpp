/*
 * Gives tests a scratch working directory and prebuilt records. ScratchDir makes a fresh directory
 * with mkdtemp, remembers the old working directory and switches into the new one. WriteIni then
 * writes the CONNECT section there. The destructor switches back and removes the tree. MakeLogin
 * and MakeSession return zero-filled records with their strings cut one byte short, so each stays
 * terminated.
 */
#include "test_env.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace znet::test {

ScratchDir::ScratchDir() {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) throw std::runtime_error("getcwd");
    previous_ = cwd;
    std::string pattern = (std::filesystem::temp_directory_path() / "znet-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
    if (chdir(path_.c_str()) != 0) throw std::runtime_error("chdir");
}

ScratchDir::~ScratchDir() {
    // If the old directory cannot be re-entered, the scratch tree is left in place rather than
    // removed.
    if (chdir(previous_.c_str()) != 0) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::WriteIni(const std::string& ip, int port) {
    std::ofstream out(path_ + "/Trovanex.ini", std::ios::trunc);
    out << "[CONNECT]\r\nIP=" << ip << "\r\nPORT=" << port << "\r\n";
}

LoginInfo MakeLogin(const char* version, const char* loginId, const char* password) {
    LoginInfo login{};
    std::strncpy(login.version, version, sizeof login.version - 1);
    std::strncpy(login.loginId, loginId, sizeof login.loginId - 1);
    std::strncpy(login.password, password, sizeof login.password - 1);
    return login;
}

SessionRecord MakeSession(const char* branch) {
    SessionRecord session{};
    std::strncpy(session.fields[1], branch, NET_SESSION_FIELD_SIZE - 1);
    return session;
}

}  // namespace znet::test
