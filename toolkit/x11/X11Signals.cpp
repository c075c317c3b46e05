#include "toolkit/x11/X11Signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "base/Exception.h"
#include "base/Format.h"

namespace {

int writeEnd = -1;

void OnSignal(int number)
{
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    // A full pipe already holds a signal for the loop, so a lost byte loses nothing.
    [[maybe_unused]] const ssize_t written = write(writeEnd, &byte, 1);
    errno = saved;
}

}  // namespace

TSignalPipe::TSignalPipe(const std::vector<int>& signals)
{
    if (writeEnd != -1) {
        throw std::logic_error("signals already go to another pipe");
    }
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw Exception(Format("Making a pipe for signals failed (errno %d)", errno));
    }
    read_ = ends[0];
    writeEnd = ends[1];
    for (const int number : signals) {
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        // A second one of the same signal, while the first is still being seen to, ends the
        // program at once, as the user pressing Ctrl+C again expects.
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        struct sigaction before {};
        if (sigaction(number, &action, &before) != 0) {
            const int error = errno;
            Release();
            throw Exception(Format("Handling signal %d failed (errno %d)", number, error));
        }
        previous_.emplace_back(number, before);
    }
}

TSignalPipe::~TSignalPipe() { Release(); }

void TSignalPipe::Release()
{
    for (auto it = previous_.rbegin(); it != previous_.rend(); ++it) {
        sigaction(it->first, &it->second, nullptr);
    }
    previous_.clear();
    if (writeEnd != -1) {
        close(writeEnd);
        writeEnd = -1;
    }
    if (read_ != -1) {
        close(read_);
        read_ = -1;
    }
}

std::vector<int> TSignalPipe::Take()
{
    std::vector<int> received;
    unsigned char bytes[16];
    ssize_t count = 0;
    while ((count = read(read_, bytes, sizeof bytes)) > 0) {
        received.insert(received.end(), bytes, bytes + count);
    }
    return received;
}
