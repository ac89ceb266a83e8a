// The server side of creation: what a library that serves automation
// classes keeps (its lock count and class list) and hands out through its
// exported entry points DllGetClassObject, DllCanUnloadNow,
// DllRegisterServer and DllUnregisterServer.
#pragma once

#include "platform/automation_registration.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class IClassFactory : public IUnknown {
public:
    static constexpr IID kIid = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    // CLASS_E_NOAGGREGATION when outer is given.
    virtual HRESULT CreateInstance(IUnknown *outer, const IID &iid, void **out) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;
};

// The entry points a server library exports (extern "C").
using DllGetClassObjectFunction = HRESULT (*)(const CLSID *clsid, const IID *iid, void **out);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();

class ServerModule;

// Keeps the library loaded while it lives: objects made by ProgID hold one.
class ModuleLock {
public:
    explicit ModuleLock(ServerModule &module);
    ModuleLock(const ModuleLock &) = delete;
    ModuleLock &operator=(const ModuleLock &) = delete;
    ~ModuleLock();

private:
    ServerModule &module_;
};

// Makes a new object with one reference, or throws.
using ObjectMaker = std::function<IUnknown *()>;

class ServerModule {
public:
    struct Class {
        ClassRegistration registration;
        ObjectMaker make;
    };

    // A class served by this library; registration.table must outlive the module.
    void AddClass(ClassRegistration registration, ObjectMaker make);
    // A class whose objects are made by `new T`, registered with T's table
    // (T::Table(), kept for the program's life) and the rest of registration.
    template <class T>
    void AddClassOf(ClassRegistration registration = {})
    {
        registration.table = T::Table().get();
        AddClass(std::move(registration), [] { return static_cast<IDispatch *>(new T); });
    }
    // The type library record written first when registering.
    void SetTypeLib(TypeLibRegistration lib) { typeLib_ = std::move(lib); }

    void Lock() { ++locks_; }
    void Unlock() { --locks_; }

    // The bodies of the exported entry points. modulePath is the library's
    // own file (ModulePathOf of one of its functions).
    HRESULT GetClassObject(const CLSID *clsid, const IID *iid, void **out);
    HRESULT CanUnloadNow() const { return locks_ == 0 ? S_OK : S_FALSE; }
    // The type library, then every class; stops at the first failure with
    // SELFREG_E_TYPELIB or SELFREG_E_CLASS.
    HRESULT RegisterServer(const std::string &modulePath);
    // RegisterServer for the library file that holds the address.
    HRESULT RegisterServerOf(const void *address);
    HRESULT UnregisterServer();

private:
    std::vector<Class> classes_;
    std::optional<TypeLibRegistration> typeLib_;
    std::atomic<long> locks_{0};
};

// The class object of one class: makes its objects, and holds the library
// while a client has locked it.
class ClassFactory : public ComObject<IClassFactory> {
public:
    ClassFactory(ServerModule &module, ObjectMaker make);
    HRESULT CreateInstance(IUnknown *outer, const IID &iid, void **out) override;
    HRESULT LockServer(BOOL lock) override;

protected:
    ~ClassFactory() override;

private:
    ServerModule &module_;
    ObjectMaker make_;
};

// Defines the four exported entry points of a server library, each handing
// over to the library's module (an expression giving its ServerModule), with
// C names as the creation layer looks them up. Written once, at file scope,
// in one source of the library, and ended with a semicolon.
#define AUTOMATION_SERVER_ENTRY_POINTS(module)                                                               \
    extern "C" {                                                                                             \
    __attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID *clsid, const IID *iid,     \
                                                                     void **out)                             \
    {                                                                                                        \
        return (module).GetClassObject(clsid, iid, out);                                                     \
    }                                                                                                        \
    __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return (module).CanUnloadNow(); }     \
    __attribute__((visibility("default"))) HRESULT DllRegisterServer()                                       \
    {                                                                                                        \
        return (module).RegisterServerOf(reinterpret_cast<const void *>(&DllRegisterServer));                \
    }                                                                                                        \
    __attribute__((visibility("default"))) HRESULT DllUnregisterServer()                                     \
    {                                                                                                        \
        return (module).UnregisterServer();                                                                  \
    }                                                                                                        \
    }                                                                                                        \
    static_assert(true)

// Defines the library's module, reached through name() within the source
// that writes this, and the four exported entry points over it. Written
// once, at file scope, in one source of a server library, and ended with a
// semicolon.
#define AUTOMATION_SERVER_LIBRARY(name)                                                                      \
    static ServerModule &name()                                                                              \
    {                                                                                                        \
        static ServerModule module;                                                                          \
        return module;                                                                                       \
    }                                                                                                        \
    AUTOMATION_SERVER_ENTRY_POINTS(name())
