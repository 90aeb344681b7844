// The exported functions; everything else in the library stays hidden.
#include <chrono>
#include <memory>
#include <new>

#include "cnet.h"
#include "zelvorin_net.h"

namespace {

// The handle is the pointer net_Init returned, cast back.
znet::CNet* Net(NetHandle handle) {
    return reinterpret_cast<znet::CNet*>(handle);
}

// How long net_Free waits for a worker that is inside a notification.
constexpr std::chrono::milliseconds kFreePatience{2000};

}  // namespace

extern "C" {

NetHandle net_Init(int32_t portOffset) {
    try {
        // A failed allocation or constructor throws; catching it returns null so that no exception
        // crosses the C boundary.
        auto* net = new znet::CNet();
        net->SetPortOffset(portOffset);
        return reinterpret_cast<NetHandle>(net);
    } catch (...) {
        return nullptr;
    }
}

void net_Free(NetHandle handle) {
    // Ownership passes to Free, which waits up to two seconds for a worker inside a notification
    // before leaving the object to it.
    znet::CNet::Free(std::unique_ptr<znet::CNet>(Net(handle)), kFreePatience);
}

int net_Connect(NetHandle handle, LoginInfo* login, SessionRecord* session, const char* server) {
    // A null handle gives 0 without touching any error state.
    return handle && Net(handle)->Connect(login, session, server) ? 1 : 0;
}

void net_Disconnect(NetHandle handle) {
    if (handle) Net(handle)->Disconnect();
}

int net_Request(NetHandle handle, NetPacket* request, NetPacket* reply) {
    return handle && Net(handle)->Request(request, reply) ? 1 : 0;
}

int net_RequestOnce(NetHandle handle, NetPacket* request, NetPacket* reply, int32_t timeoutMs) {
    return handle && Net(handle)->RequestOnce(request, reply, timeoutMs) ? 1 : 0;
}

int net_RequestAsync(NetHandle handle, NetPacket* request, NetTarget* target) {
    return handle && Net(handle)->RequestAsync(request, target) ? 1 : 0;
}

int net_IsConnected(NetHandle handle) {
    // HoldsLiveConnection rather than IsConnected, so a connection the peer has ended reports 0
    // and is let go.
    return handle && Net(handle)->HoldsLiveConnection() ? 1 : 0;
}

int net_GetErrorNo(NetHandle handle) {
    return handle ? Net(handle)->ErrorNo() : 0;
}

const char* net_GetErrorMsg(NetHandle handle) {
    // The returned text stays valid until the next call on the same handle.
    return handle ? Net(handle)->ErrorMessageForCaller() : "";
}

}  // extern "C"
