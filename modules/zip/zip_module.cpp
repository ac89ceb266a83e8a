// "zip.so": the zip server. One class, created by its ProgID, with the zip
// file's name (dispatch id 100), the folder to unpack into (203), Unzip
// (0 on success, else one of the unpacking's result codes) and the reason
// of the last refusal.
#include "modules/zip/zip_extract.h"
#include "modules/zip/zip_ids.h"

#include "platform/automation_bstr.h"
#include "platform/automation_server.h"
#include "platform/text_codec.h"

// Has to stand ahead of the class: its constructor and the registration at the end both call
// Module().
AUTOMATION_SERVER_LIBRARY(Module);

namespace {

// A client puts the two names, calls Unzip and may then read LastReason. Nothing is judged at a
// put: a name never set reaches zipx::Unzip as an empty string.
class TZipServer : public DispatchObject {
public:
    static std::shared_ptr<const MemberTable> Table()
    {
        // Built on the first call and then shared by all instances. The member functions in it
        // therefore capture nothing and get their instance through the argument o.
        static const auto
            table =
                std::make_shared<const MemberTable>(
                    ClassInfo{
                        .className = "XceedZip",
                        .progId = kZipProgId,
                        .typeName = "Zip unpacking",
                        .clsid = kZipClsid,
                        .dispatchIid = kZipIid,
                        .interfaceName = "IXceedZip",
                        .members =
                            {
                                {.name = "ZipFilename",
                                 .kind = MemberKind::Property,
                                 .type = VT_BSTR,
                                 .get = [](DispatchObject &o,
                                           MemberCall &c) { c.SetString(Self(o).zipFile_); },
                                 .put =
                                     [](DispatchObject &o, MemberCall &c) {
                                         // The text is copied out, so the member does not depend
                                         // on the caller's BSTR afterwards; a null one is the
                                         // empty string.
                                         Self(o).zipFile_ = BstrToWindows1252(c.value().bstrVal);
                                     },
                                 .dispid = kZipFileNameId},
                                {.name = "UnzipToFolder",
                                 .kind = MemberKind::Property,
                                 .type = VT_BSTR,
                                 .get = [](DispatchObject &o,
                                           MemberCall &c) { c.SetString(Self(o).folder_); },
                                 .put =
                                     [](DispatchObject &o, MemberCall &c) {
                                         // A folder that does not exist goes unnoticed here; it
                                         // matters only once Unzip runs.
                                         Self(o).folder_ = BstrToWindows1252(c.value().bstrVal);
                                     },
                                 .dispid = kUnzipToFolderId},
                                {.name = "Unzip",
                                 .kind = MemberKind::Method,
                                 .type = VT_I4,
                                 .get =
                                     [](DispatchObject &o, MemberCall &c) {
                                         TZipServer &self = Self(o);
                                         // A refusal is handed back as the method's value: a name
                                         // met twice returns 5 and leaves its text in reason_.
                                         // Each call overwrites reason_, so LastReason tells of
                                         // the latest Unzip alone.
                                         const zipx::TUnzipResult r =
                                             zipx::Unzip(self.zipFile_, self.folder_);
                                         // The entries' names in a reason are the
                                         // archive's UTF-8: the reason is told in
                                         // Windows-1252, as the server's texts are.
                                         self.reason_ = PathToWindows1252(r.reason);
                                         c.SetLong(r.code);
                                     }},
                                {.name = "LastReason",
                                 .kind = MemberKind::Property,
                                 .type = VT_BSTR,
                                 .get =
                                     [](DispatchObject &o, MemberCall &c) { c.SetString(Self(o).reason_); },
                                 .readOnly = true},
                            },
                    });
        return table;
    }

    TZipServer() : DispatchObject(Table()), lock_(Module()) {}

private:
    // The cast is unchecked. It holds because the constructor below hands Table() to the base for
    // a TZipServer; a different class built with this table would break it.
    static TZipServer &Self(DispatchObject &o) { return static_cast<TZipServer &>(o); }
    // Held for the whole life of the object. As the first member it is destroyed after the
    // strings, so the module stays locked while they are freed.
    ModuleLock lock_;
    std::string zipFile_;
    std::string folder_;
    std::string reason_;
};

// The bool only gives the call a place to run: its initialiser registers the class during the
// library's static initialisation, without anyone calling a function.
const bool kClassesAdded = [] {
    Module().AddClassOf<TZipServer>();
    return true;
}();

} // namespace
