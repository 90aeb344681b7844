#pragma once
// The notification targets of all screens, kept by the connection so that it can release them all
// before it ends the connection and let them go only after the library's worker has ended. A screen
// shares its target: whichever of the two lets go last destroys it, never before net_Free.
#include <memory>
#include <vector>

#include "core/nettargetadapter.h"

namespace core {

class NetTargets {
  public:
    std::shared_ptr<NetTargetAdapter> Create(NetTargetAdapter::Handler handler);
    void ShutdownAll();
    void Clear() { adapters_.clear(); }
    std::size_t size() const { return adapters_.size(); }
    // Worker calls waiting for the UI thread right now, over all targets.
    std::size_t WaitingCalls() const;

  private:
    std::vector<std::shared_ptr<NetTargetAdapter>> adapters_;
};

}  // namespace core
