#include "PointerDriver.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cmath>

namespace windowbench
{
namespace
{
Display* xDisplay(void* d) { return static_cast<Display*>(d); }

// A mouse reports its motion at about 125 Hz.
constexpr auto reportInterval = std::chrono::microseconds(8000);
} // namespace

PointerDriver::PointerDriver()
{
    display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    // XTest's fake motion goes through the server's input path like a device's; a server
    // without the extension still moves the pointer for XWarpPointer, with the same events.
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    useXTest = XTestQueryExtension(xDisplay(display), &eventBase, &errorBase, &major, &minor) != 0;
    thread = std::thread([this] { run(); });
}

PointerDriver::~PointerDriver()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        quit = true;
    }
    changed.notify_all();
    if (thread.joinable())
        thread.join();
    if (display != nullptr)
        XCloseDisplay(xDisplay(display));
}

void PointerDriver::park(int x, int y)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        sweeping = false;
        parkX = x;
        parkY = y;
        parkPending = true;
    }
    changed.notify_all();
}

void PointerDriver::sweep(Area newArea)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        area = newArea;
        sweeping = true;
    }
    changed.notify_all();
}

void PointerDriver::moveTo(int x, int y)
{
    auto* d = xDisplay(display);
    if (useXTest)
        XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    else
        XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
    XFlush(d);
    ++sent;
}

void PointerDriver::run()
{
    // The sweep follows a Lissajous figure over the whole area: it crosses every part of the
    // panel, fast and slow, and never rests long enough on one control for a tooltip.
    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    std::unique_lock<std::mutex> guard(lock);
    while (!quit)
    {
        if (parkPending)
        {
            parkPending = false;
            const int x = parkX, y = parkY;
            guard.unlock();
            moveTo(x, y);
            guard.lock();
            continue;
        }
        if (!sweeping)
        {
            changed.wait(guard);
            continue;
        }

        const auto a = area;
        guard.unlock();
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double u = 0.5 + 0.5 * std::sin(2.0 * M_PI * t / 2.3);
        const double v = 0.5 + 0.5 * std::sin(2.0 * M_PI * t / 1.7 + 0.6);
        moveTo(a.x + (int) std::lround(u * (a.width - 1)), a.y + (int) std::lround(v * (a.height - 1)));
        next += reportInterval;
        const auto now = std::chrono::steady_clock::now();
        if (next < now)
            next = now;
        guard.lock();
        changed.wait_until(guard, next, [this] { return quit || parkPending || !sweeping; });
    }
}
} // namespace windowbench
