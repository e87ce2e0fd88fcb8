#pragma once
// A bounded queue of small fixed-size events from many threads to one reader,
// without locks and without allocation after construction (D. Vyukov's
// bounded queue): each writer claims a slot by one compare-and-swap on the
// write position and publishes it through the slot's sequence number. Events
// come out in the order their slots were claimed, so the events of one writer
// keep their order. The download threads put the events of their chunks into
// it a delivery at a time; the GUI thread takes them out in batches.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class ProgressRing {
public:
    struct Event {
        std::int32_t kind = 0;
        std::int32_t row = 0;
        std::int32_t value = 0;
    };

    // capacity: rounded up to a power of two.
    explicit ProgressRing(std::size_t capacity)
    {
        std::size_t size = 2;
        while (size < capacity)
            size <<= 1;
        m_mask = size - 1;
        m_slots = std::make_unique<Slot[]>(size);
        for (std::size_t i = 0; i < size; ++i)
            m_slots[i].seq.store(i, std::memory_order_relaxed);
    }

    std::size_t capacity() const { return m_mask + 1; }

    // Any thread. False when the queue is full (nothing is written).
    bool tryPush(const Event &event)
    {
        std::size_t pos = m_write.load(std::memory_order_relaxed);
        for (;;) {
            Slot &slot = m_slots[pos & m_mask];
            const std::size_t seq = slot.seq.load(std::memory_order_acquire);
            const std::intptr_t dif = std::intptr_t(seq) - std::intptr_t(pos);
            if (dif == 0) {
                if (m_write.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
                    break;
            } else if (dif < 0) {
                return false;
            } else {
                pos = m_write.load(std::memory_order_relaxed);
            }
        }
        Slot &slot = m_slots[pos & m_mask];
        slot.event = event;
        slot.seq.store(pos + 1, std::memory_order_release);
        return true;
    }

    // Any thread: n events in consecutive slots, claimed by one
    // compare-and-swap. False when they do not fit now (nothing is written).
    bool tryPushBatch(const Event *events, std::size_t n)
    {
        if (n == 0)
            return true;
        if (n > capacity())
            return false;
        std::size_t pos = m_write.load(std::memory_order_relaxed);
        for (;;) {
            // The reader frees slots in order: when the last of the n is free,
            // so are the others.
            const Slot &last = m_slots[(pos + n - 1) & m_mask];
            const std::size_t seq = last.seq.load(std::memory_order_acquire);
            const std::intptr_t dif = std::intptr_t(seq) - std::intptr_t(pos + n - 1);
            if (dif == 0) {
                if (m_write.compare_exchange_weak(pos, pos + n, std::memory_order_relaxed))
                    break;
            } else if (dif < 0) {
                return false;
            } else {
                pos = m_write.load(std::memory_order_relaxed);
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            Slot &slot = m_slots[(pos + i) & m_mask];
            slot.event = events[i];
            slot.seq.store(pos + i + 1, std::memory_order_release);
        }
        return true;
    }

    // The one reader. False when the next event has not been published yet.
    bool tryPop(Event &event)
    {
        Slot &slot = m_slots[m_read & m_mask];
        const std::size_t seq = slot.seq.load(std::memory_order_acquire);
        if (std::intptr_t(seq) - std::intptr_t(m_read + 1) < 0)
            return false;
        event = slot.event;
        slot.seq.store(m_read + m_mask + 1, std::memory_order_release);
        ++m_read;
        return true;
    }

    // The one reader: whether an event is ready to be taken.
    bool hasNext() const
    {
        const Slot &slot = m_slots[m_read & m_mask];
        return std::intptr_t(slot.seq.load(std::memory_order_acquire)) - std::intptr_t(m_read + 1) >= 0;
    }

private:
    struct Slot {
        std::atomic<std::size_t> seq{0};
        Event event;
    };
    std::unique_ptr<Slot[]> m_slots;
    std::size_t m_mask = 0;
    alignas(64) std::atomic<std::size_t> m_write{0};
    alignas(64) std::size_t m_read = 0;  // the reader's own
};
