#include "CurveTableExchange.h"

CurveTableExchange::CurveTableExchange() noexcept
{
    for (auto& slot : slots)
    {
        slot.table.fill(0.0f);
        slot.version = 0;
    }
}

void CurveTableExchange::publish(const VersionedTable& source) noexcept
{
    slots[writeIndex] = source;

    // Release: the slot copy above is visible to the reader that takes this index.
    // Acquire: the slot we get back was released by the reader's own exchange.
    const auto previous = sharedIndex.exchange(writeIndex | newDataFlag, std::memory_order_acq_rel);
    writeIndex = previous & indexMask;
}

const VersionedTable& CurveTableExchange::acquire() noexcept
{
    // The exchange below returns the current value anyway, so this load may be relaxed.
    if ((sharedIndex.load(std::memory_order_relaxed) & newDataFlag) != 0)
    {
        const auto previous = sharedIndex.exchange(readIndex, std::memory_order_acq_rel);
        readIndex = previous & indexMask;
    }

    return slots[readIndex];
}
