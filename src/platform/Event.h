// Class-wide multicast events. Subscribing returns nothing that must be kept; unsubscribing
// names the same member and receiver. A raise works on the subscriber list as it was when the
// raise began, so subscribing or unsubscribing during a raise is safe. A receiver that is an
// Object and has been destroyed since it subscribed is skipped. Every event can be parked with
// the rest of the class-wide state (platform/ClassWide.h).
#pragma once

#include "platform/ClassWide.h"
#include "platform/Object.h"

#include <cstring>
#include <type_traits>
#include <vector>

namespace lb {

template <class... Args>
class Event final : public detail::ParkableList {
public:
  /// An event made with NeverEmpty starts with one subscriber that does nothing.
  struct NeverEmptyTag {};
  static constexpr NeverEmptyTag NeverEmpty{};

  Event() = default;
  explicit Event(NeverEmptyTag) { Subscribe(&Nothing); }

  /// Adds `fn` called on `receiver`. The same pair may be added more than once.
  template <class C>
  void Subscribe(C* receiver, void (C::*fn)(Args...)) {
    Subscriber s;
    s.receiver = receiver;
    static_assert(sizeof(fn) <= sizeof(s.member));
    std::memcpy(s.member, &fn, sizeof(fn));
    s.call = [](void* r, const unsigned char* m, Args... args) {
      void (C::*f)(Args...);
      std::memcpy(&f, m, sizeof(f));
      (static_cast<C*>(r)->*f)(args...);
    };
    if constexpr (std::is_base_of_v<Object, C>) s.alive = Ref<Object>(static_cast<Object*>(receiver));
    subscribers_.push_back(s);
  }
  /// Adds a free function.
  void Subscribe(void (*fn)(Args...)) {
    Subscriber s;
    s.function = fn;
    subscribers_.push_back(s);
  }
  /// Removes the last subscription of `fn` on `receiver`; nothing happens when there is none.
  template <class C>
  void Unsubscribe(C* receiver, void (C::*fn)(Args...)) {
    unsigned char member[kMemberSize] = {};
    std::memcpy(member, &fn, sizeof(fn));
    for (auto it = subscribers_.rbegin(); it != subscribers_.rend(); ++it) {
      if (it->receiver == receiver && std::memcmp(it->member, member, kMemberSize) == 0) {
        subscribers_.erase(std::next(it).base());
        return;
      }
    }
  }
  void Unsubscribe(void (*fn)(Args...)) {
    for (auto it = subscribers_.rbegin(); it != subscribers_.rend(); ++it) {
      if (it->function == fn && !it->receiver) {
        subscribers_.erase(std::next(it).base());
        return;
      }
    }
  }

  bool HasSubscribers() const { return !subscribers_.empty(); }
  std::size_t SubscriberCount() const { return subscribers_.size(); }

  /// Calls every subscriber in the order they subscribed, on a snapshot of the list.
  void Raise(Args... args) const {
    if (subscribers_.empty()) return;
    // Careful: a subscriber may change the list; the snapshot keeps this raise as it began.
    std::vector<Subscriber> snapshot = subscribers_;
    for (const Subscriber& s : snapshot) {
      if (s.function) {
        s.function(args...);
      } else if (!s.alive.IsSet() || s.alive.Get()) {
        s.call(s.receiver, s.member, args...);
      }
    }
  }
  void operator()(Args... args) const { Raise(args...); }

  void Park() override {
    parked_.push_back(std::move(subscribers_));
    subscribers_.clear();
  }
  void Unpark() override {
    subscribers_.clear();
    if (parked_.empty()) return;
    subscribers_ = std::move(parked_.back());
    parked_.pop_back();
  }

private:
  static constexpr std::size_t kMemberSize = 2 * sizeof(void*);
  static void Nothing(Args...) {}

  // Remembers whether the receiver was an Object, so a destroyed one is skipped.
  struct AliveRef {
    Ref<Object> ref;
    bool set = false;
    AliveRef() = default;
    AliveRef(Ref<Object> r) : ref(r), set(true) {}
    bool IsSet() const { return set; }
    Object* Get() const { return ref.Get(); }
  };
  struct Subscriber {
    void* receiver = nullptr;
    unsigned char member[kMemberSize] = {};
    void (*call)(void*, const unsigned char*, Args...) = nullptr;
    void (*function)(Args...) = nullptr;
    AliveRef alive;
  };
  std::vector<Subscriber> subscribers_;
  std::vector<std::vector<Subscriber>> parked_;
};

}  // namespace lb
