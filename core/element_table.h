// Fixed tables of owning slots. A slot index is an element's identity for the
// script and for other elements; each table keeps its high-water count beside it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

// An owning pointer whose deleter is chosen where the element is made, so the
// engine record can own elements of kinds whose types it only declares.
template <class T>
struct ReleaseWith {
    void (*fn)(T*) = nullptr;
    void operator()(T* p) const {
        if (fn) fn(p);
    }
};
template <class T>
using Owned = std::unique_ptr<T, ReleaseWith<T>>;

template <class T>
Owned<T> adopt(std::unique_ptr<T> p) {
    return Owned<T>(p.release(), ReleaseWith<T>{[](T* q) { delete q; }});
}
template <class T, class... Args>
Owned<T> makeOwned(Args&&... args) {
    return adopt(std::make_unique<T>(std::forward<Args>(args)...));
}

template <class T, int N>
struct ElementTable {
    std::array<Owned<T>, N> slot;
    // One past the highest slot ever filled; deletion recomputes it as one past the
    // highest occupied slot. Every per-frame pass walks slots 0 to count - 1.
    int32_t count = 0;

    static constexpr int capacity() { return N; }
    T* at(int i) const { return i >= 0 && i < N ? slot[i].get() : nullptr; }
    // Lowest empty slot, or -1 when the table is full.
    int firstFree() const {
        for (int i = 0; i < N; ++i)
            if (!slot[i]) return i;
        return -1;
    }
    // Puts an element into slot i and raises the count to cover it.
    T& fill(int i, std::unique_ptr<T> element) {
        slot[i] = adopt(std::move(element));
        if (count < i + 1) count = i + 1;
        return *slot[i];
    }
    // Empties slot i; the count drops to one past the highest occupied slot.
    void empty(int i) {
        slot[i].reset();
        count = highWater();
    }
    int highWater() const {
        for (int i = N; i > 0; --i)
            if (slot[i - 1]) return i;
        return 0;
    }
    // Every slot emptied and the count back to 0 (scene reset).
    void clear() {
        for (auto& s : slot) s.reset();
        count = 0;
    }
};
