// Objects kept from one call to the next because making them afresh costs
// more than using them: large buffers and tables, whose pages the system
// maps in one fault at a time on first touch (2.5 to 10 microseconds a
// page on a paravirtualised machine, some hundred for a table of 512 KiB),
// and whose memory the allocator hands back to the system between calls.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// A pool of up to Keep() idle objects of type T. Take() lends one, made with
// T's default constructor when none is idle; the lease gives it back when it
// ends, and the pool keeps it unless Keep() are idle already. An object lent
// is its holder's alone: any number of threads may take and give back at
// the same time. What a holder leaves in an object is what the next holder
// finds there, so T's users state what they leave (for example "all counts
// 0 between uses").
template <typename T>
class ReusePool {
 public:
  class Lease {
   public:
    Lease() = default;
    Lease(Lease&& other) noexcept = default;
    Lease& operator=(Lease&& other) noexcept {
      if (this != &other) {
        GiveBack();
        pool_ = std::exchange(other.pool_, nullptr);
        object_ = std::move(other.object_);
      }
      return *this;
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() { GiveBack(); }

    T& operator*() const { return *object_; }
    T* operator->() const { return object_.get(); }
    T* get() const { return object_.get(); }

   private:
    friend class ReusePool;
    Lease(ReusePool* pool, std::unique_ptr<T> object) : pool_(pool), object_(std::move(object)) {}
    void GiveBack() {
      if (pool_ != nullptr && object_) pool_->Return(std::move(object_));
      pool_ = nullptr;
    }

    ReusePool* pool_ = nullptr;
    std::unique_ptr<T> object_;
  };

  explicit ReusePool(std::size_t keep) : keep_(keep) {}
  ReusePool(const ReusePool&) = delete;
  ReusePool& operator=(const ReusePool&) = delete;

  // An idle object, or a new one (made outside the lock). Throws what T's
  // constructor throws (std::bad_alloc).
  Lease Take() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!idle_.empty()) {
        std::unique_ptr<T> object = std::move(idle_.back());
        idle_.pop_back();
        return Lease(this, std::move(object));
      }
    }
    return Lease(this, std::make_unique<T>());
  }

  std::size_t Keep() const { return keep_; }
  std::size_t Idle() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return idle_.size();
  }

 private:
  // Keeps object, or frees it (outside the lock) when Keep() are idle.
  void Return(std::unique_ptr<T> object) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (idle_.size() < keep_) idle_.push_back(std::move(object));
  }

  const std::size_t keep_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<T>> idle_;
};
