#pragma once
// The notification targets of all screens, owned by the main window so that it can release them all
// before it ends the connection and destroy them only after the library's worker has ended.
#include <memory>
#include <vector>

#include "app/nettargetadapter.h"

namespace app {

class NetTargets {
  public:
    NetTargetAdapter& Create(NetTargetAdapter::Handler handler);
    void ShutdownAll();
    void Clear() { adapters_.clear(); }
    std::size_t size() const { return adapters_.size(); }

  private:
    std::vector<std::unique_ptr<NetTargetAdapter>> adapters_;
};

}  // namespace app
