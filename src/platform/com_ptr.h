#pragma once
// Holds one reference to an interface and releases it when it goes.
#include "plugin_api/tk_com_interfaces.h"

#include <utility>

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    // Takes over a reference the caller already holds.
    static ComPtr Adopt(T* pointer)
    {
        ComPtr held;
        held.m_pointer = pointer;
        return held;
    }
    // Adds a reference of its own.
    static ComPtr Share(T* pointer)
    {
        if (pointer != nullptr) pointer->AddRef();
        return Adopt(pointer);
    }
    ComPtr(const ComPtr& other) : m_pointer(other.m_pointer)
    {
        if (m_pointer != nullptr) m_pointer->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : m_pointer(std::exchange(other.m_pointer, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(m_pointer, other.m_pointer);
        return *this;
    }
    ~ComPtr() { Reset(); }

    void Reset()
    {
        if (m_pointer != nullptr) std::exchange(m_pointer, nullptr)->Release();
    }
    // Gives up the reference to the caller.
    T* Detach() { return std::exchange(m_pointer, nullptr); }
    // For an out argument: releases what is held and gives the place to fill.
    T** Out()
    {
        Reset();
        return &m_pointer;
    }
    void** OutVoid() { return reinterpret_cast<void**>(Out()); }
    T* Get() const { return m_pointer; }
    T* operator->() const { return m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }

private:
    T* m_pointer = nullptr;
};
