#pragma once
// Objects that cost more to make than to use (a compressor, a detector, scratch buffers), lent
// to one thread at a time and kept for the next borrower.
//
// This stands in for thread_local objects with destructors: mingw-w64's run-time frees such an
// object's storage before its destructor runs when a thread ends, so on Windows every worker
// thread that had used one crashed on its way out.

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace kao {

template <class T>
class ObjectPool {
public:
    using Maker = std::function<std::unique_ptr<T>()>;
    explicit ObjectPool(Maker make = [] { return std::make_unique<T>(); }) : make_(std::move(make)) {}
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // One object, the borrower's alone until the lease ends.
    class Lease {
    public:
        Lease(ObjectPool& pool, std::unique_ptr<T> object) : pool_(&pool), object_(std::move(object)) {}
        Lease(Lease&& other) noexcept = default;
        Lease& operator=(Lease&&) = delete;
        ~Lease()
        {
            if (object_) pool_->giveBack(std::move(object_));
        }
        T& operator*() const { return *object_; }
        T* operator->() const { return object_.get(); }

    private:
        ObjectPool* pool_;
        std::unique_ptr<T> object_;
    };

    Lease take()
    {
        {
            std::lock_guard lock(mutex_);
            if (!free_.empty()) {
                std::unique_ptr<T> object = std::move(free_.back());
                free_.pop_back();
                return Lease(*this, std::move(object));
            }
        }
        return Lease(*this, make_());
    }

private:
    void giveBack(std::unique_ptr<T> object)
    {
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(object));
    }

    Maker make_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<T>> free_;
};

}  // namespace kao
