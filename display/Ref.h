// SPDX-License-Identifier: Zlib
#pragma once
// Ref<T>: one reference to a reference-counted display object (IDirectDraw,
// IDirectDrawSurface, or anything with AddRef and Release), given back when the Ref goes. A copy
// takes a reference of its own; a move hands the one over and leaves the source empty. A
// pointer that comes with no reference of its own (the back buffer from GetAttachedSurface, a
// sprite's IDirectDraw) is borrowed, not a Ref: a Ref around it would release what it never
// took.

#include <utility>

namespace zenk {

template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(const Ref& other) noexcept : object_(other.object_) {
        if (object_ != nullptr) object_->AddRef();
    }
    Ref(Ref&& other) noexcept : object_(other.Detach()) {}
    ~Ref() { Drop(object_); }
    // Copy and move alike; the old object goes only after the new one is held, so assigning a
    // Ref to itself keeps its reference.
    Ref& operator=(Ref other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }

    // Takes over a reference the caller already counts, releasing the one held before.
    void Attach(T* object) noexcept { Drop(std::exchange(object_, object)); }
    // Hands the reference to the caller, who then releases it; the Ref is left empty.
    [[nodiscard]] T* Detach() noexcept { return std::exchange(object_, nullptr); }
    // Releases what was held and gives the empty slot for a creation call, which fills it with
    // a reference already counted for the caller:
    //     directDraw->CreateSurface(&desc, surface.Put(), nullptr);
    [[nodiscard]] T** Put() noexcept {
        Attach(nullptr);
        return &object_;
    }

    [[nodiscard]] T* Get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    T& operator*() const noexcept { return *object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

private:
    static void Drop(T* object) noexcept {
        if (object != nullptr) object->Release();
    }

    T* object_ = nullptr;  // null, or one reference counted for this Ref
};

}  // namespace zenk
