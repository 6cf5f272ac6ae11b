#pragma once

#include "shapes/CurveTables.h"

#include <atomic>
#include <cstdint>

// A rendered curve table stamped with the custom-curve version it came from.
struct VersionedTable
{
    Uvo::CurveTable table {};
    int32_t version = 0;
};

// Lock-free triple buffer that hands rendered custom tables from the message
// thread (publish) to the audio thread (acquire). Neither side ever waits; the
// reader always gets the newest table and owns its slot until its next acquire.
//
// sharedIndex: bits 0-1 name the slot last handed over, bit 2 flags that it
// holds a table the reader has not taken yet. writeIndex, sharedIndex & 3 and
// readIndex are always the three different values 0, 1 and 2.
class CurveTableExchange
{
public:
    CurveTableExchange() noexcept;

    // Message thread: copies the table into the writer's slot and hands it over.
    void publish(const VersionedTable& source) noexcept;

    // Audio thread, once per block: takes the newest published table if there is
    // one and returns the slot the reader now owns.
    const VersionedTable& acquire() noexcept;

    static constexpr int32_t newDataFlag = 4;
    static constexpr int32_t indexMask = 3;

    VersionedTable slots[3];
    std::atomic<int32_t> sharedIndex { 1 };
    int32_t writeIndex = 0;
    int32_t readIndex = 2;
};
