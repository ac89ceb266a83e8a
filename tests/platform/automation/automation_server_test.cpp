// Creation by class id and ProgID through the registry, from a server
// library registered by the tests: registration and its exact removal, lock
// counts, and a library's exception arriving as EXCEPINFO.
#include "test_server/test_server.h"

#include "platform/automation_creation.h"
#include "platform/module.h"
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace {

// Registers a small server library in a registry of its own and creates that library's classes
// through it. The fixture points the registry at a temporary directory and loads the library;
// Entry then calls its exported functions by name, and Create goes from ProgID or class id to a
// live object. SeedRegistry and RegistryFiles let a test compare the stored files before and
// after. A test has to register before it can create, and each test starts with an empty registry,
// since the directory belongs to the fixture.
class ServerTest : public testing::Test {
protected:
    ServerTest()
    {
        // Must come before the first registry call of the test, so that keys go to the temporary
        // directory.
        setenv("MAP_REGISTRY_DIR", registryDir_.path().toLocal8Bit().constData(), 1);
        // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a test.
        // RTLD_NODELETE keeps the code mapped after dlclose, so pointers into the library that are
        // still held elsewhere remain valid.
        library_ = dlopen(MAP_AUTOMATION_TEST_SERVER, RTLD_NOW | RTLD_NODELETE);
        // An EXPECT, because the fatal ASSERT macros return from the function and cannot be used
        // in a constructor.
        EXPECT_NE(library_, nullptr) << dlerror();
    }
    ~ServerTest() override
    {
        if (library_)
            dlclose(library_);
        unsetenv("MAP_REGISTRY_DIR");
    }

    // The library's entry points, as a registration tool calls them.
    HRESULT Entry(const char *name)
    {
        auto f = reinterpret_cast<DllRegisterServerFunction>(dlsym(library_, name));
        return f ? f() : E_FAIL;
    }
    // S_OK means that nothing keeps the library in use, S_FALSE that an object or a server lock
    // still does.
    HRESULT CanUnloadNow() { return Entry("DllCanUnloadNow"); }

    static void SetDefault(HKEY root, const std::string &path, const std::string &text)
    {
        HKEY key = 0;
        ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // A null value name addresses the key's default value, and the size counts the terminating
        // zero.
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                       DWORD(text.size() + 1));
        RegCloseKey(key);
    }
    // Answers "<missing>" for a key that does not exist, so that a test can tell it from a key
    // whose default value is empty.
    static std::string Default(const std::string &path)
    {
        HKEY key = 0;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return "<missing>";
        // Zeroed, with the last byte held back from size, so the text ends in a zero even if the
        // stored value has none.
        char buf[512] = {};
        DWORD size = sizeof buf - 1;
        RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE *>(buf), &size);
        RegCloseKey(key);
        return buf;
    }
    // Registry as a machine has it: other classes and values already there.
    void SeedRegistry()
    {
        SetDefault(HKEY_CLASSES_ROOT, "CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32",
                   "/usr/lib/other.so");
        SetDefault(HKEY_CLASSES_ROOT, "Other.Class\\CLSID", "{11111111-2222-3333-4444-555555555555}");
        SetDefault(HKEY_CLASSES_ROOT, ".mpd", "MapFile");
        SetDefault(HKEY_CURRENT_USER, "Software\\Test", "kept");
    }
    // Reads whole files instead of single keys, so a comparison also notices leftovers under keys
    // that no test asks about.
    std::map<QString, QByteArray> RegistryFiles() const
    {
        std::map<QString, QByteArray> files;
        for (const QString &name : QDir(registryDir_.path()).entryList(QDir::Files)) {
            QFile f(registryDir_.path() + "/" + name);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            files[name] = f.readAll();
        }
        return files;
    }
    // Returns an empty pointer on failure; hr is written either way and must not be null.
    ComPtr<IDispatch> Create(std::string_view name, HRESULT *hr)
    {
        ComPtr<IDispatch> object;
        *hr = CreateObject(name, IDispatch::kIid, object.putVoid());
        return object;
    }

private:
    QTemporaryDir registryDir_;
    void *library_ = nullptr;
};

TEST_F(ServerTest, RegisteringThenUnregisteringLeavesTheFilesAsTheyWere)
{
    SeedRegistry();
    const auto before = RegistryFiles();
    // The seed writes under two roots, classes and current user, and each has a file of its own.
    ASSERT_EQ(before.size(), 2u);

    ASSERT_EQ(Entry("DllRegisterServer"), S_OK);
    const std::string clsid = GuidToString(kCounterClsid);
    EXPECT_EQ(Default(std::string(kCounterProgId) + "\\CLSID"), clsid);
    EXPECT_EQ(Default("CLSID\\" + clsid), "Test Counter");
    EXPECT_EQ(Default("CLSID\\" + clsid + "\\ProgID"), kCounterProgId);
    EXPECT_EQ(Default("CLSID\\" + clsid + "\\InprocServer32"), MAP_AUTOMATION_TEST_SERVER);
    EXPECT_EQ(Default("Interface\\" + GuidToString(kCounterIid)), "ICounter");
    EXPECT_EQ(Default("Interface\\" + GuidToString(kCounterIid) + "\\TypeLib"), GuidToString(kTestLibId));
    EXPECT_EQ(Default("TypeLib\\" + GuidToString(kTestLibId) + "\\1.0"), "Test Library");
    const std::string page = "CLSID\\" + GuidToString(kPageClsid);
    EXPECT_EQ(Default(page + "\\MiscStatus\\1"), "131473");
    // The Control key has no text; its presence is the information. The missing ProgID on the next
    // line shows that absent keys do answer differently.
    EXPECT_EQ(Default(page + "\\Control"), "");
    EXPECT_EQ(Default(page + "\\ProgID"), "<missing>");
    EXPECT_NE(RegistryFiles(), before);

    // Registering twice changes nothing more.
    const auto once = RegistryFiles();
    ASSERT_EQ(Entry("DllRegisterServer"), S_OK);
    EXPECT_EQ(RegistryFiles(), once);

    ASSERT_EQ(Entry("DllUnregisterServer"), S_OK);
    // Equal bytes, not just equal keys: unregistering has to remove exactly what registering added
    // and leave the seeded classes alone.
    EXPECT_EQ(RegistryFiles(), before);
    // Unregistering what is not there is no failure and changes nothing.
    ASSERT_EQ(Entry("DllUnregisterServer"), S_OK);
    EXPECT_EQ(RegistryFiles(), before);
}

TEST_F(ServerTest, UnregisteringKeepsAProgIdTakenByAnotherClass)
{
    SeedRegistry();
    ASSERT_EQ(Entry("DllRegisterServer"), S_OK);
    SetDefault(HKEY_CLASSES_ROOT, std::string(kCounterProgId) + "\\CLSID",
               "{11111111-2222-3333-4444-555555555555}");
    // The ProgID now leads to another class, so the library must look at whose id it holds before
    // removing it. Its own class id goes regardless.
    ASSERT_EQ(Entry("DllUnregisterServer"), S_OK);
    EXPECT_EQ(Default(std::string(kCounterProgId) + "\\CLSID"), "{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(Default("CLSID\\" + GuidToString(kCounterClsid)), "<missing>");
}

TEST_F(ServerTest, CreatesByProgIdOnlyWhileRegistered)
{
    SeedRegistry();
    HRESULT hr = S_OK;
    // Two different failures: a ProgID that leads to no class id gives CO_E_CLASSSTRING, while a
    // well-formed class id without a registration gives REGDB_E_CLASSNOTREG.
    EXPECT_FALSE(Create(kCounterProgId, &hr));
    EXPECT_EQ(hr, CO_E_CLASSSTRING);
    EXPECT_FALSE(Create(GuidToString(kCounterClsid), &hr));
    EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);

    ASSERT_EQ(Entry("DllRegisterServer"), S_OK);
    // ProgIDs are found in any case, and the braced class id in lower case names the same class.
    for (const char *name : {"AutoTest.Counter.1", "autotest.counter.1", "AUTOTEST.COUNTER.1",
                             "{6a1d2f10-3c4b-4e21-9a01-527e11c04d01}"}) {
        ComPtr<IDispatch> counter = Create(name, &hr);
        ASSERT_EQ(hr, S_OK) << name;
        const Variant five = VariantFromLong(5);
        const Variant r = CallByName(counter.get(), "ADD", DISPATCH_METHOD, std::span(&five, 1), &hr);
        EXPECT_EQ(hr, S_OK);
        // Every pass makes a new object. One shared between passes that kept its total would
        // answer 10 the second time.
        EXPECT_EQ(r.lVal, 5);
    }

    // The name and the class are looked up again after the registry changes:
    // a ProgID moved to another class's id makes that class.
    SetDefault(HKEY_CLASSES_ROOT, std::string(kCounterProgId) + "\\CLSID",
               "{11111111-2222-3333-4444-555555555555}");
    EXPECT_FALSE(Create(kCounterProgId, &hr));
    // This code proves that the ProgID led to the other class: the class was found, and only its
    // seeded library path could not be loaded.
    EXPECT_EQ(hr, CO_E_DLLNOTFOUND);
    SetDefault(HKEY_CLASSES_ROOT, std::string(kCounterProgId) + "\\CLSID", GuidToString(kCounterClsid));
    // Works again at once after the ProgID is set back, so the failed lookup was not remembered.
    EXPECT_TRUE(Create(kCounterProgId, &hr));

    ASSERT_EQ(Entry("DllUnregisterServer"), S_OK);
    EXPECT_FALSE(Create("autotest.counter.1", &hr));
    EXPECT_EQ(hr, CO_E_CLASSSTRING);
    EXPECT_FALSE(Create(GuidToString(kCounterClsid), &hr));
    EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);
    // An empty name, a path into an existing key and a class id cut short; none of them may
    // produce an object.
    for (const char *bad : {"", "Other.Class\\CLSID", "{6a1d2f10-3c4b}"})
        EXPECT_FALSE(Create(bad, &hr)) << bad;
}

TEST_F(ServerTest, TheLibrarysExceptionArrivesAsExcepInfo)
{
    ASSERT_EQ(Entry("DllRegisterServer"), S_OK);
    HRESULT hr = S_OK;
    ComPtr<IDispatch> counter = Create(kCounterProgId, &hr);
    ASSERT_EQ(hr, S_OK);

    struct Case {
        int32_t code;
        const char *text;
        WORD wCode;
        SCODE scode;
    };
    // An ordinary number travels in wCode with scode 0, as 1000 does. An error code such as
    // CTL_E_SETNOTSUPPORTED goes to scode with wCode 0. A code of 0 would look like no error in
    // either field, so it arrives as E_FAIL.
    for (const Case &c : {Case{1000, "Bad OLE type", 1000, 0}, Case{1003, "", 1003, 0},
                          Case{CTL_E_SETNOTSUPPORTED, "read-only", 0, CTL_E_SETNOTSUPPORTED},
                          Case{0, "no code", 0, E_FAIL}}) {
        SCOPED_TRACE(c.code);
        const Variant args[] = {VariantFromLong(c.code), VariantFromString(c.text)};
        EXCEPINFO info{};
        const Variant r = CallByName(counter.get(), "fail", DISPATCH_METHOD, args, &hr, &info);
        EXPECT_EQ(hr, DISP_E_EXCEPTION);
        EXPECT_EQ(info.wCode, c.wCode);
        EXPECT_EQ(info.scode, c.scode);
        EXPECT_EQ(BstrToWindows1252(info.bstrDescription), c.text);
        EXPECT_EQ(BstrToWindows1252(info.bstrSource), kCounterProgId);
        EXPECT_EQ(r.vt, VT_EMPTY);
        // Frees the description and source strings; each case starts with a fresh record.
        ClearExcepInfo(&info);
    }

    EXCEPINFO info{};
    CallByName(counter.get(), "Crash", DISPATCH_METHOD, {}, &hr, &info);
    EXPECT_EQ(hr, DISP_E_EXCEPTION);
    // This failure brings no code of its own, so scode is E_FAIL, but its text still reaches the
    // caller.
    EXPECT_EQ(info.scode, E_FAIL);
    EXPECT_EQ(BstrToWindows1252(info.bstrDescription), "counter broke");
    ClearExcepInfo(&info);
    // A caller that wants no record still gets the code.
    const Variant args[] = {VariantFromLong(1000), VariantFromString("x")};
    CallByName(counter.get(), "Fail", DISPATCH_METHOD, args, &hr, nullptr);
    EXPECT_EQ(hr, DISP_E_EXCEPTION);
}

TEST_F(ServerTest, ObjectsAndServerLocksKeepTheLibrary)
{
    ASSERT_EQ(Entry("DllRegisterServer"), S_OK);
    // Registration alone leaves no object or lock behind, which makes the later S_FALSE answers
    // meaningful.
    ASSERT_EQ(CanUnloadNow(), S_OK);
    HRESULT hr = S_OK;
    {
        ComPtr<IDispatch> a = Create(kCounterProgId, &hr);
        ComPtr<IDispatch> b = Create(kCounterProgId, &hr);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(CanUnloadNow(), S_FALSE);
        // Drops one of two objects; the other must still keep the library in use.
        a = ComPtr<IDispatch>();
        EXPECT_EQ(CanUnloadNow(), S_FALSE);
    }
    EXPECT_EQ(CanUnloadNow(), S_OK);

    ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(kCounterClsid, IClassFactory::kIid, factory.putVoid()), S_OK);
    EXPECT_EQ(CanUnloadNow(), S_OK); // a class object alone holds no lock
    // Each LockServer(TRUE) needs its LockServer(FALSE); until then the library counts as used
    // even without an object.
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(CanUnloadNow(), S_OK);

    // Aggregation is not offered; the object's interfaces by id.
    auto *outer = reinterpret_cast<IUnknown *>(factory.get());
    void *p = nullptr;
    EXPECT_EQ(factory->CreateInstance(outer, IDispatch::kIid, &p), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(factory->CreateInstance(nullptr, IClassFactory::kIid, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(CanUnloadNow(), S_OK); // the refused object is gone again
    ASSERT_EQ(factory->CreateInstance(nullptr, kCounterIid, &p), S_OK);
    // CreateInstance handed over one reference, and COM interfaces begin with IUnknown, so it can
    // be released without the counter's own type.
    static_cast<IUnknown *>(p)->Release();
    factory = ComPtr<IClassFactory>();
    EXPECT_EQ(CanUnloadNow(), S_OK);
}

TEST_F(ServerTest, BrokenRegistrationsFailCleanly)
{
    // Three class ids that fail at successive stages: the library cannot be loaded, it loads but
    // lacks the entry point, or it has the entry point and does not know the class.
    const std::string missing = "{22222222-2222-3333-4444-555555555555}";
    const std::string noEntry = "{33333333-2222-3333-4444-555555555555}";
    const std::string notServed = "{44444444-2222-3333-4444-555555555555}";
    SetDefault(HKEY_CLASSES_ROOT, "CLSID\\" + missing + "\\InprocServer32", "/no/such/library.so");
    SetDefault(HKEY_CLASSES_ROOT, "CLSID\\" + noEntry + "\\InprocServer32",
               ModulePathOf(reinterpret_cast<const void *>(&SysAllocString))); // the layer: no entry points
    SetDefault(HKEY_CLASSES_ROOT, "CLSID\\" + notServed + "\\InprocServer32", MAP_AUTOMATION_TEST_SERVER);
    // The ProgID exists, but what it holds cannot be read as a class id, so it gets the same code
    // as an unknown name.
    SetDefault(HKEY_CLASSES_ROOT, "Broken.Id\\CLSID", "not a guid");
    HRESULT hr = S_OK;
    EXPECT_FALSE(Create(missing, &hr));
    EXPECT_EQ(hr, CO_E_DLLNOTFOUND);
    EXPECT_FALSE(Create(noEntry, &hr));
    EXPECT_EQ(hr, CO_E_ERRORINDLL);
    EXPECT_FALSE(Create(notServed, &hr));
    EXPECT_EQ(hr, CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_FALSE(Create("broken.id", &hr));
    EXPECT_EQ(hr, CO_E_CLASSSTRING);
    // This test never registers the counter, yet the answer is E_POINTER: the out pointer is
    // checked before the name is looked up.
    EXPECT_EQ(CreateObject(kCounterProgId, IDispatch::kIid, nullptr), E_POINTER);
}

} // namespace
