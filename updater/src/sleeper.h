#pragma once
// The updater's pauses (100 ms so a file name can be seen, 3777 ms so an error can be read, 1000 ms
// after stopping the client) are part of its behaviour; tests replace them.
namespace updater {

class Sleeper {
  public:
    virtual ~Sleeper() = default;
    virtual void Sleep(int milliseconds) = 0;
};

Sleeper& RealSleeper();

}  // namespace updater
