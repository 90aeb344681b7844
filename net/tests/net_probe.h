#pragma once
// Reaches the connection object's internals for tests that drive one routine on its own: the frame
// routines over a socket pair, the TCP connect without the settings file.
#include <mutex>

#include "cnet.h"

namespace znet {

class CNetProbe {
  public:
    explicit CNetProbe(CNet& net) : net_(net) {}
    void Adopt(int fd) { net_.socket_ = fd; }
    bool Send(const NetPacket& p) { return net_.SendFrameNow(p); }
    bool Receive(NetPacket& p, NetTarget* sink, NetPacket* context) {
        return net_.ReceiveFrame(p, sink, context);
    }
    bool TcpConnect(const ServerAddress& address) { return net_.TcpConnect(address); }
    // Whether the connection has ended, seen from the client's side.
    bool PeerGone() { return net_.PeerGone(); }
    // Whether an exchange holds the connection (the worker keeps it until its notification returned).
    bool Busy() {
        std::lock_guard lock(net_.mutex_);
        return net_.busy_;
    }

  private:
    CNet& net_;
};

}  // namespace znet
