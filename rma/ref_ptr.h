// One reference on an interface, held in a field or a local. Every reference
// the component takes or gives back goes through here, so that each AddRef
// and Release is a visible call: adopt() takes over a reference the caller
// already owns (a creation or QueryInterface reference), retain() takes a new
// one, reset() gives it back. The field is emptied before Release runs, so a
// Release that re-enters finds it empty.
#pragma once

#include "rma/unknown.h"

namespace rma {

template <class T>
class RefPtr {
public:
    RefPtr() noexcept = default;
    RefPtr(const RefPtr&) = delete;
    RefPtr& operator=(const RefPtr&) = delete;
    RefPtr(RefPtr&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    RefPtr& operator=(RefPtr&& other) noexcept {
        if (this != &other) {
            reset();
            object_ = other.object_;
            other.object_ = nullptr;
        }
        return *this;
    }
    ~RefPtr() { reset(); }

    // Takes over a reference the caller owns; no AddRef.
    static RefPtr adopt(T* object) noexcept {
        RefPtr ref;
        ref.object_ = object;
        return ref;
    }

    // Takes a reference of its own: AddRef when object is not empty.
    static RefPtr retain(T* object) noexcept {
        if (object != nullptr) {
            object->AddRef();
        }
        return adopt(object);
    }

    // Gives the reference back, if one is held, and empties the pointer.
    void reset() noexcept {
        T* object = object_;
        object_ = nullptr;
        if (object != nullptr) {
            object->Release();
        }
    }

    // Out-parameter for CreateInstance, QueryInterface and GetPropertyBuffer:
    // gives back what is held, then lets the callee store a reference.
    T** receive() noexcept {
        reset();
        return &object_;
    }
    void** receiveVoid() noexcept { return reinterpret_cast<void**>(receive()); }

    // Hands the reference to the caller, leaving this empty.
    T* detach() noexcept {
        T* object = object_;
        object_ = nullptr;
        return object;
    }

    T* get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

}  // namespace rma
