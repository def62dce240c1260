// SPDX-License-Identifier: Zlib
#pragma once
// The root class and method pointers.
//
// TMethod<Args...> is an event slot: a code address together with the object on which it is
// called, empty until assigned. Binding and calling it never allocates.
//
//   ship.SetOnMove(TKsSpriteEvent::Bind<&TForm1::ShipMove>(this));
//   if (event) event(sender);

namespace zenk {

class TObject {
public:
    virtual ~TObject() = default;
};

template <typename... Args>
class TMethod {
public:
    constexpr TMethod() = default;

    // Binds a member function of `object`.
    template <auto Member, typename Object>
    [[nodiscard]] static TMethod Bind(Object* object) {
        return TMethod(object, [](void* self, Args... args) {
            (static_cast<Object*>(self)->*Member)(args...);
        });
    }
    // Binds a callable object (a lambda, say) that outlives the slot.
    template <typename Callable>
    [[nodiscard]] static TMethod Bind(Callable* callable) {
        return TMethod(callable,
                       [](void* self, Args... args) { (*static_cast<Callable*>(self))(args...); });
    }

    // Assigned when a code address is set.
    explicit operator bool() const { return code_ != nullptr; }
    void operator()(Args... args) const { code_(data_, args...); }

    friend bool operator==(const TMethod&, const TMethod&) = default;

private:
    using Code = void (*)(void*, Args...);
    TMethod(void* data, Code code) : data_(data), code_(code) {}

    void* data_ = nullptr;
    Code code_ = nullptr;
};

using TNotifyEvent = TMethod<TObject*>;

}  // namespace zenk
