#pragma once

#include <csignal>
#include <utility>
#include <vector>

// Signals turned into something an event loop can wait for: the handler only writes the signal's
// number to a pipe, and the loop watches the pipe beside the X connection and does the work. One
// at a time per process; the handlers that were there before come back when it goes.
class TSignalPipe {
public:
    // Throws an Exception when the pipe or a handler cannot be had.
    explicit TSignalPipe(const std::vector<int>& signals);
    ~TSignalPipe();
    TSignalPipe(const TSignalPipe&) = delete;
    TSignalPipe& operator=(const TSignalPipe&) = delete;

    // Readable once a signal has come.
    int Fd() const { return read_; }
    // The signals that have come since the last call, in order.
    std::vector<int> Take();

private:
    void Release();
    int read_ = -1;
    std::vector<std::pair<int, struct sigaction>> previous_;
};
