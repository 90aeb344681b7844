/*
 * Creates notification adapters and keeps them owned here, and can shut every one of them down.
 */
#include "app/nettargets.h"

namespace app {

NetTargetAdapter& NetTargets::Create(NetTargetAdapter::Handler handler) {
    adapters_.push_back(std::make_unique<NetTargetAdapter>(std::move(handler)));
    // The reference stays valid when the vector grows, because each adapter lives in its own
    // allocation.
    return *adapters_.back();
}

void NetTargets::ShutdownAll() {
    for (auto& a : adapters_) a->Shutdown();
}

}  // namespace app
