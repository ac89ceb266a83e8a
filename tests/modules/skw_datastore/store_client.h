// Calls into the datastore server from the tests: late-bound by name, a
// failing call throwing its automation error's text, and the sqlite3
// program as the outside reader of written map sets.
#pragma once

#include "test_paths.h"

#include "platform/automation_creation.h"
#include "platform/automation_dispatch.h"
#include "platform/automation_safearray.h"
#include "platform/automation_server.h"

#include <QProcess>
#include <QStringList>

#include <dlfcn.h>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

class StoreCallError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Obj {
public:
    Obj() = default;
    explicit Obj(ComPtr<IDispatch> p) : p_(std::move(p)) {}
    explicit operator bool() const { return bool(p_); }
    IDispatch *get() const { return p_.get(); }

    Variant Call(const char *name, std::initializer_list<Variant> args = {},
                 WORD flags = DISPATCH_METHOD) const
    {
        if (!p_)
            throw StoreCallError(std::string("no object for ") + name);
        std::vector<Variant> list(args);
        HRESULT hr = S_OK;
        EXCEPINFO info{};
        Variant r = CallByName(p_.get(), name, flags, list, &hr, &info);
        if (FAILED(hr)) {
            const std::string text =
                info.bstrDescription ? BstrToWindows1252(info.bstrDescription) : "failed";
            ClearExcepInfo(&info);
            throw StoreCallError(text);
        }
        return r;
    }
    Obj Object(const char *name, std::initializer_list<Variant> args = {}) const
    {
        const Variant v = Call(name, args, DISPATCH_METHOD | DISPATCH_PROPERTYGET);
        return v.vt == VT_DISPATCH ? Obj(ComPtr<IDispatch>(v.pdispVal)) : Obj();
    }
    void Put(const char *name, const Variant &v) const
    {
        EXCEPINFO info{};
        if (FAILED(PutByName(p_.get(), name, v, &info))) {
            const std::string text =
                info.bstrDescription ? BstrToWindows1252(info.bstrDescription) : "failed";
            ClearExcepInfo(&info);
            throw StoreCallError(text);
        }
    }
    int32_t Long(const char *name) const
    {
        Variant v = Call(name, {}, DISPATCH_PROPERTYGET);
        VariantChangeType(&v, &v, 0, VT_I4);
        return v.lVal;
    }

private:
    ComPtr<IDispatch> p_;
};

// A value as text ("<not text>" when it has none).
inline std::string Text(const Variant &v)
{
    Variant t;
    if (FAILED(VariantChangeType(&t, &v, 0, VT_BSTR)))
        return "<not text>";
    return BstrToWindows1252(t.bstrVal);
}

inline Variant S(const std::string &text) { return VariantFromString(text); }
inline Variant L(int32_t v) { return VariantFromLong(v); }

// A coordinate array: two rows (x, y), one column per point.
inline Variant Coords(std::initializer_list<std::pair<int32_t, int32_t>> points)
{
    const SAFEARRAYBOUND bounds[2] = {{2, 0}, {uint32_t(points.size()), 0}};
    SAFEARRAY *a = SafeArrayCreate(VT_I4, 2, bounds);
    int32_t col = 0;
    for (const auto &[x, y] : points) {
        const int32_t ix[2] = {0, col}, iy[2] = {1, col};
        SafeArrayPutElement(a, ix, &x);
        SafeArrayPutElement(a, iy, &y);
        ++col;
    }
    return VariantFromArray(a);
}

// Registers the server as the editor's first start does.
inline HRESULT RegisterStoreServer()
{
    void *library = dlopen(MAP_MODULES_DIR "/skw_datastore.so", RTLD_NOW | RTLD_NODELETE);
    if (!library)
        return E_FAIL;
    const auto call = reinterpret_cast<DllRegisterServerFunction>(dlsym(library, "DllRegisterServer"));
    return call ? call() : E_FAIL;
}

inline Obj NewStore()
{
    ComPtr<IDispatch> p;
    if (FAILED(CreateObject("SkerrowExgAuto.DataStore", IDispatch::kIid, p.putVoid())))
        return Obj();
    return Obj(std::move(p));
}

// What the sqlite3 program prints for a query ("|" between columns), or a
// text in angle brackets when it fails.
inline std::string Sqlite(const std::string &file, const std::string &sql)
{
    QProcess process;
    process.start("sqlite3", {"-readonly", QString::fromStdString(file), QString::fromStdString(sql)});
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return "<sqlite3 failed: " + process.readAllStandardError().toStdString() + ">";
    std::string out = process.readAllStandardOutput().toStdString();
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}
