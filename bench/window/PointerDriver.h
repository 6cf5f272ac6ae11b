#pragma once

// Moves the X pointer as a user's hand would: through its own connection to the X server, so
// the windows under it receive real motion, enter and leave events from the server. It either
// rests at one point or sweeps a rectangle of the screen at a mouse's report rate.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace windowbench
{
class PointerDriver
{
public:
    struct Area
    {
        int x = 0, y = 0, width = 0, height = 0;
    };

    PointerDriver(); // connects to $DISPLAY
    ~PointerDriver();

    PointerDriver(const PointerDriver&) = delete;
    PointerDriver& operator=(const PointerDriver&) = delete;

    bool isConnected() const { return display != nullptr; }

    // Moves the pointer to (x, y) and leaves it there.
    void park(int x, int y);

    // Moves the pointer continuously over `area` (screen coordinates) until told otherwise.
    void sweep(Area area);

    // Motion events sent so far.
    long eventsSent() const { return sent.load(); }

private:
    void run();
    void moveTo(int x, int y);

    void* display = nullptr; // Xlib's Display, kept out of this header with the rest of Xlib
    bool useXTest = false;

    std::mutex lock;
    std::condition_variable changed;
    bool quit = false, sweeping = false;
    Area area;
    int parkX = 0, parkY = 0;
    bool parkPending = false;
    std::atomic<long> sent { 0 };
    std::thread thread;
};
} // namespace windowbench
