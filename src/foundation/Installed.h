// The holder of a seam: an interface a lower layer declares and a higher layer
// installs. Every seam's base class answers safely (as Draw3D does), so the
// lower layer works the same before start-up installs the real one, in tools
// that never do, and in tests that install a recording one.
//
//   extern Installed<StatusLine> theStatusLine;   // declared beside the interface
//   theStatusLine->ShowText("Undo Move");          // the installed one, else the base
//   StatusLine* previous = theStatusLine.Install(&recording);
#pragma once

#include <atomic>

template <class Interface>
class Installed {
public:
    Interface* operator->() const { return Get(); }
    Interface& operator*() const { return *Get(); }
    Interface* Get() const
    {
        Interface* installed = current.load(std::memory_order_acquire);
        return installed ? installed : &Base();
    }
    // Puts the object in use (null: the safe base again); the caller keeps
    // it. Answers the one installed before, null when none was.
    Interface* Install(Interface* object) { return current.exchange(object, std::memory_order_acq_rel); }

private:
    static Interface& Base()
    {
        static Interface base;
        return base;
    }
    // Read from the render thread too; installed on the interface thread.
    std::atomic<Interface*> current{nullptr};
};
