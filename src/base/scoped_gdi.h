// Scoped guards for what drawing code must give back: a GDI object selected into a device
// context, a memory device context, a GDI object made for one paint. Each gives its resource
// back when the scope ends, on every path, instead of a release written by hand before each
// return.
#pragma once
#include <windows.h>

// Selects object into dc and puts the object it replaced back at the end of the scope. A
// nullptr object selects nothing.
class ScopedSelectObject {
  public:
    ScopedSelectObject(HDC dc, HGDIOBJ object)
        : dc_(dc), old_(dc && object ? SelectObject(dc, object) : nullptr) {}
    ~ScopedSelectObject() {
        if (old_) SelectObject(dc_, old_);
    }
    ScopedSelectObject(const ScopedSelectObject&) = delete;
    ScopedSelectObject& operator=(const ScopedSelectObject&) = delete;

  private:
    HDC dc_;
    HGDIOBJ old_;
};

// A memory device context compatible with dc, deleted at the end of the scope; Get() is
// nullptr when none could be made.
class ScopedMemoryDc {
  public:
    explicit ScopedMemoryDc(HDC dc) : dc_(CreateCompatibleDC(dc)) {}
    ~ScopedMemoryDc() {
        if (dc_) DeleteDC(dc_);
    }
    ScopedMemoryDc(const ScopedMemoryDc&) = delete;
    ScopedMemoryDc& operator=(const ScopedMemoryDc&) = delete;
    HDC Get() const { return dc_; }

  private:
    HDC dc_;
};

// A GDI object (pen, brush, font, bitmap) owned by the scope and deleted at its end. Declare it
// before any ScopedSelectObject that selects it, so that it is put out of the context first.
template <typename T>
class ScopedGdiObject {
  public:
    explicit ScopedGdiObject(T object) : object_(object) {}
    ~ScopedGdiObject() {
        if (object_) DeleteObject(object_);
    }
    ScopedGdiObject(const ScopedGdiObject&) = delete;
    ScopedGdiObject& operator=(const ScopedGdiObject&) = delete;
    T Get() const { return object_; }

  private:
    T object_;
};
