// A lock-free ring for exactly one producer thread and one consumer thread. The mixer uses it
// for commands to the audio thread, for voices it reports finished, for streamed samples and
// for the recording. Items are trivially copyable; the storage is allocated once, up front.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

namespace lb {

template <class T>
class SpscRing {
  static_assert(std::is_trivially_copyable_v<T>, "ring items are copied with memcpy");

public:
  /// Room for at least `minCapacity` items (rounded up to a power of two).
  explicit SpscRing(std::size_t minCapacity)
      : items(std::bit_ceil(std::max<std::size_t>(minCapacity, 2))), mask(items.size() - 1) {}

  std::size_t Capacity() const { return items.size(); }
  /// Producer side: how many items fit now.
  std::size_t WriteAvailable() const {
    return items.size() - (head.load(std::memory_order_relaxed) - tail.load(std::memory_order_acquire));
  }
  /// Consumer side: how many items wait.
  std::size_t ReadAvailable() const {
    return head.load(std::memory_order_acquire) - tail.load(std::memory_order_relaxed);
  }

  /// Producer: copies up to `count` items in; returns how many fitted.
  std::size_t Write(const T* src, std::size_t count) {
    std::size_t h = head.load(std::memory_order_relaxed);
    count = std::min(count, WriteAvailable());
    std::size_t first = std::min(count, items.size() - (h & mask));
    std::memcpy(&items[h & mask], src, first * sizeof(T));
    std::memcpy(&items[0], src + first, (count - first) * sizeof(T));
    head.store(h + count, std::memory_order_release);
    return count;
  }
  /// Consumer: copies up to `count` items out; returns how many there were.
  std::size_t Read(T* dst, std::size_t count) {
    std::size_t t = tail.load(std::memory_order_relaxed);
    count = std::min(count, ReadAvailable());
    std::size_t first = std::min(count, items.size() - (t & mask));
    std::memcpy(dst, &items[t & mask], first * sizeof(T));
    std::memcpy(dst + first, &items[0], (count - first) * sizeof(T));
    tail.store(t + count, std::memory_order_release);
    return count;
  }
  bool Push(const T& item) { return Write(&item, 1) == 1; }
  bool Pop(T& item) { return Read(&item, 1) == 1; }

private:
  std::vector<T> items;
  std::size_t mask;
  // Each index is written by one side only; apart so the two threads do not share a line.
  alignas(64) std::atomic<std::size_t> head{0};
  alignas(64) std::atomic<std::size_t> tail{0};
};

}  // namespace lb
