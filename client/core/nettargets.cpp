/*
 * Keeps one shared reference to each adapter it creates, so ShutdownAll and WaitingCalls reach all
 * of them until Clear drops the list.
 */
#include "core/nettargets.h"

namespace core {

std::shared_ptr<NetTargetAdapter> NetTargets::Create(NetTargetAdapter::Handler handler) {
    adapters_.push_back(std::make_shared<NetTargetAdapter>(std::move(handler)));
    return adapters_.back();
}

std::size_t NetTargets::WaitingCalls() const {
    std::size_t n = 0;
    for (const auto& a : adapters_) n += a->WaitingCalls();
    return n;
}

void NetTargets::ShutdownAll() {
    for (auto& a : adapters_) a->Shutdown();
}

}  // namespace core
