#pragma once
// A temporary working folder holding "Trovanex.ini"; the library reads the file from the current
// directory, so the folder is made current for the life of the object.
#include <string>

#include "zelvorin_net.h"

namespace znet::test {

class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    void WriteIni(const std::string& ip, int port);
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
    std::string previous_;
};

LoginInfo MakeLogin(const char* version, const char* loginId, const char* password);
// An empty record whose branch code (field 2) is set.
SessionRecord MakeSession(const char* branch);

}  // namespace znet::test
