#pragma once
// Weak handles to nodes and components. A handle never dangles: once its target has been
// destroyed (at the end of the frame it was destroyed in) it compares equal to none.

#include <compare>
#include <cstddef>
#include <cstdint>

namespace hk {

class Scene;
class Node;
class Component;

/// Stops the program with a message that says how to fix the call (dereferencing a dead handle).
[[noreturn]] void DieOnNullRef(const char* what);

/// Slot index plus generation; generation 0 is never used by a live object.
struct SlotId {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool operator==(const SlotId&) const = default;
};

/// Weak reference to a node.
class NodeHandle {
public:
    NodeHandle() = default;
    NodeHandle(std::nullptr_t) {}
    NodeHandle(Scene* scene, SlotId id) : scene_(scene), id_(id) {}

    /// The node, or nullptr once it has been destroyed.
    Node* get() const;
    Node* operator->() const;
    Node& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }

    /// Two handles are equal when they name the same live node, or when both name none.
    bool operator==(const NodeHandle& other) const { return get() == other.get(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

    SlotId id() const { return id_; }
    Scene* scene() const { return scene_; }

private:
    Scene* scene_ = nullptr;
    SlotId id_;
};

/// Untyped weak reference to a component.
class ComponentHandle {
public:
    ComponentHandle() = default;
    ComponentHandle(std::nullptr_t) {}
    ComponentHandle(Scene* scene, SlotId id) : scene_(scene), id_(id) {}

    /// The component, or nullptr once it has been destroyed.
    Component* get() const;
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const ComponentHandle& other) const { return get() == other.get(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

    SlotId id() const { return id_; }
    Scene* scene() const { return scene_; }

private:
    Scene* scene_ = nullptr;
    SlotId id_;
};

/// Typed weak reference to a component of type T (such as one a scene gives a component in a
/// public field).
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* component);  // defined in component.h
    explicit Ref(ComponentHandle handle) : handle_(handle) {}

    /// The component, or nullptr once it has been destroyed.
    T* get() const { return static_cast<T*>(handle_.get()); }
    T* operator->() const;
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

    ComponentHandle handle() const { return handle_; }

private:
    ComponentHandle handle_;
};

}  // namespace hk
