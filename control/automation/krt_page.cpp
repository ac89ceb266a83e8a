/*
 * Gives automation hosts the page set-up, one paper and the paper list as objects whose member
 * tables forward to an engine CPageSet or to fields copied from engine paper types. A KrtPage
 * reads the set-up of its map when it is built, its members read and change that copy through
 * pageSet(), and Apply() writes the copy back. Papers and rectangles go out as new objects, so
 * changing one has no effect on the page until it is put back, as Paper does through SetPaper.
 * Without a live map the getters answer fixed defaults or null and the setters do nothing.
 */
#include "control/automation/krt_page.h"

#include "control/automation/library_objects.h"
#include "control/automation/model_members.h"
#include "control/automation/object_ids.h"
#include "control/krt_geometry.h"
#include "control/krtmap_module.h"
#include "control/map_ctrl.h"
#include "control/variant_values.h"
#include "engine/window/printing/printer_type.h"
#include "platform/text_codec.h"

#include <algorithm>

using namespace model;

namespace {

// A long property of the page set-up: the getter's default without one.
template <LONG (CPageSet::*get)() const, bool (CPageSet::*set)(LONG)>
MemberInfo PageLong(const char *name, int32_t fallback)
{
    // The get and set pointers are template arguments, so the lambdas use them without a capture
    // and just the getter has to carry the fallback. A put on a page without a set-up is dropped
    // in silence; a get then answers the fallback, for example -1 for Width and 0 for OriginX.
    return Prop(
        name, VT_I4,
        [fallback](DispatchObject &o, MemberCall &c) {
            CPageSet *p = Self<KrtPage>(o).pageSet();
            c.SetLong(p ? (p->*get)() : fallback);
        },
        [](DispatchObject &o, MemberCall &c) {
            if (CPageSet *p = Self<KrtPage>(o).pageSet())
                (p->*set)(c.value().lVal);
        });
}

RECT RectOf(const KrtRect &r) { return {r.left, r.top, r.right, r.bottom}; }

} // namespace

// --- KrtPaper ----------------------------------------------------------------

std::shared_ptr<const MemberTable> KrtPaper::Table()
{
    using O = DispatchObject;
    using C = MemberCall;
    // Built on the first call and shared by all KrtPaper objects afterwards. The custom flag has
    // no member here, so a host cannot read or set it.
    static const auto table = LibraryTable(ClassInfo{
        .className = "KrtPaper",
        .progId = "KrtLib.KrtPaper",
        .clsid = kKrtPaperClsid,
        .dispatchIid = kIKrtPaperIid,
        .interfaceName = "IKrtPaper",
        .members =
            {
                Prop(
                    "SizeX", VT_I4, [](O &o, C &c) { c.SetLong(Self<KrtPaper>(o).sizeX); },
                    [](O &o, C &c) { Self<KrtPaper>(o).sizeX = c.value().lVal; }),
                Prop(
                    "SizeY", VT_I4, [](O &o, C &c) { c.SetLong(Self<KrtPaper>(o).sizeY); },
                    [](O &o, C &c) { Self<KrtPaper>(o).sizeY = c.value().lVal; }),
                Prop(
                    "Name", VT_VARIANT,
                    [](O &o, C &c) {
                        static_cast<Variant &>(c.result()) = VariantSetString(Self<KrtPaper>(o).name);
                    },
                    [](O &o, C &c) {
                        // Only a string changes the name.
                        std::string text;
                        if (VariantGetString(c.value(), &text))
                            Self<KrtPaper>(o).name = text;
                    }),
                Prop(
                    "Identifier", VT_I4, [](O &o, C &c) { c.SetLong(Self<KrtPaper>(o).identifier); },
                    [](O &o, C &c) { Self<KrtPaper>(o).identifier = c.value().lVal; }),
            },
    });
    return table;
}

KrtPaper::KrtPaper() : DispatchObject(Table()), lock_(KrtMapModule()) {}

// Delegates to the default constructor, which supplies the member table and the lock, then copies
// the values. The object keeps no link to the engine's paper entry, so later edits stay in this
// copy.
KrtPaper::KrtPaper(const CPaperType &paper) : KrtPaper()
{
    sizeX = paper.width;
    sizeY = paper.height;
    name = paper.name;
    identifier = paper.number;
    // SetPaper does not look at this flag: it picks the entry by identifier, then by name.
    custom = paper.IsCustomFormat();
}

KrtPaper::~KrtPaper() = default;

// Gives null for a null pointer and for an object of another class, so callers need just the one
// test.
KrtPaper *AsKrtPaper(IDispatch *object) { return dynamic_cast<KrtPaper *>(object); }

// --- KrtPapers ---------------------------------------------------------------

std::shared_ptr<const MemberTable> KrtPapers::Table()
{
    using O = DispatchObject;
    using C = MemberCall;
    static const auto table = LibraryTable(ClassInfo{
        .className = "KrtPapers",
        .progId = "KrtLib.KrtPapers",
        .clsid = kKrtPapersClsid,
        .dispatchIid = kIKrtPapersIid,
        .interfaceName = "IKrtPapers",
        .members =
            {
                ReadOnly("Count", VT_I4, [](O &o, C &c) { c.SetLong(Self<KrtPapers>(o).Count()); }),
                ReadOnly("Custom", VT_I4, [](O &o, C &c) { c.SetLong(Self<KrtPapers>(o).Custom()); }),
                [] {
                    // Built in a lambda that is called on the spot, because isDefault has to be
                    // set on the finished entry before it goes into the member list.
                    MemberInfo item = Prop(
                        "Item", VT_VARIANT,
                        [](O &o, C &c) {
                            const KrtPapers &p = Self<KrtPapers>(o);
                            // FindIndex answers -1 for a key that names nothing and Item turns
                            // that into null, so an unknown key gives a null object and no error.
                            c.SetDispatch(p.Item(p.FindIndex(c.arg(0))));
                        },
                        [](O &o, C &c) {
                            KrtPapers &self = Self<KrtPapers>(o);
                            // This test comes before the type check, so a list without a custom
                            // entry ignores the put whatever the value is. The lambda may read the
                            // private fields because it is written inside a member function.
                            if (self.papers_.empty() || self.custom_ < 0)
                                return;
                            // With a custom entry present, a value that is not a KrtPaper raises
                            // an error, even when the key names another entry. A KrtPaper under
                            // such a key is then dropped by SetItem.
                            KrtPaper *given = AsKrtPaper(ObjectOf(c.value()));
                            if (!given)
                                ThrowBadOleType();
                            self.SetItem(c.arg(0), *given);
                        },
                        {VT_VARIANT});
                    item.isDefault = true;
                    return item;
                }(),
            },
    });
    return table;
}

KrtPapers::KrtPapers() : DispatchObject(Table()), lock_(KrtMapModule()) {}

// Copies the entries in the engine's order, so an index here matches the index in the array it was
// given. If several entries are custom formats the last one is remembered; with papers A4, A5 and
// a custom one, custom_ becomes 2 while Count answers 3.
KrtPapers::KrtPapers(const CPaperTypesArr &papers) : KrtPapers()
{
    for (size_t i = 0; i < papers.size(); ++i) {
        papers_.push_back(papers[i]);
        if (papers[i].IsCustomFormat())
            custom_ = int32_t(i);
    }
}

KrtPapers::~KrtPapers() = default;

int32_t KrtPapers::FindByName(const std::string &text) const
{
    if (papers_.empty() || text.empty())
        return -1;
    // A key needs a letter or digit of its code page (an accented letter
    // counts); blanks and punctuation alone find nothing.
    if (std::none_of(text.begin(), text.end(), IsWindows1252LetterOrDigit))
        return -1;
    // The search is case-sensitive and takes the first entry that contains the text, not the best
    // match: "A4" gives "A4 Small" if that stands before "A4" in the list.
    for (size_t i = 0; i < papers_.size(); ++i)
        if (papers_[i].name.find(text) != std::string::npos)
            return int32_t(i);
    return -1;
}

int32_t KrtPapers::FindIndex(const VARIANT &key) const
{
    Variant number;
    // The number is tried first, so a string that reads as a number is an index: "2" means the
    // third paper, and "A4" fails the conversion and goes on to the name search. A number outside
    // the list gives -1 at once and is not looked up as a name.
    if (SUCCEEDED(VariantChangeType(&number, &key, 0, VT_I4)))
        return number.lVal >= 0 && number.lVal < int32_t(papers_.size()) ? number.lVal : -1;
    std::string text;
    if (VariantGetString(key, &text))
        return FindByName(text);
    return -1;
}

IDispatch *KrtPapers::Item(int32_t index) const
{
    // The negative test has to come before the cast to size_t, which would turn -1 into a huge
    // index.
    if (index < 0 || index >= int32_t(papers_.size()))
        return nullptr;
    return new KrtPaper(papers_[size_t(index)]);
}

void KrtPapers::SetItem(const VARIANT &key, const KrtPaper &paper)
{
    const int32_t index = FindIndex(key);
    // Both tests are needed: in a list without a custom entry custom_ is -1 too, so an unknown key
    // would pass the comparison alone and index the vector with -1.
    if (index < 0 || index != custom_)
        return;
    // Just the two sizes are taken over; the entry keeps its own name and number. The change stays
    // in this list and shows in papers read from it later through Item.
    papers_[size_t(index)].width = paper.sizeX;
    papers_[size_t(index)].height = paper.sizeY;
}

// --- KrtPage -----------------------------------------------------------------

std::shared_ptr<const MemberTable> KrtPage::Table()
{
    using O = DispatchObject;
    using C = MemberCall;
    using P = CPageSet;
    // Makes the entry for either fitting method, which differ just in name and in the engine call.
    // The flag is captured by value because the inner lambda stays in the table long after this
    // call has returned.
    auto fitRect = [](bool printable) {
        return Method(printable ? "FitPrintableAreaToRect" : "FitPageToRect", VT_BOOL,
                      {VT_VARIANT, VT_I4, VT_I4}, [printable](O &o, C &c) {
                          CPageSet *p = Self<KrtPage>(o).pageSet();
                          KrtRect *r = AsKrtRect(c.Dispatch(0));
                          // A missing rectangle or page set-up answers False and raises no error.
                          if (!p || !r) {
                              c.SetBool(false);
                              return;
                          }
                          const int h = HorizontalCode(c.Long(1));
                          const int v = VerticalCode(c.Long(2));
                          c.SetBool((printable ? p->FitPrintableAreaToRect(RectOf(*r), h, v)
                                               : p->FitPageToRect(RectOf(*r), h, v)) != 0);
                      });
    };
    static const auto table = LibraryTable(ClassInfo{
        .className = "KrtPage",
        .progId = "KrtLib.KrtPage",
        .clsid = kKrtPageClsid,
        .dispatchIid = kIKrtPageIid,
        .interfaceName = "IKrtPage",
        .members =
            {
                PageLong<&P::GetXExtension, &P::SetXExtension>("Width", -1),
                PageLong<&P::GetYExtension, &P::SetYExtension>("Height", -1),
                PageLong<&P::GetXOrigin, &P::SetXOrigin>("OriginX", 0),
                PageLong<&P::GetYOrigin, &P::SetYOrigin>("OriginY", 0),
                Prop(
                    "IsPortrait", VT_BOOL,
                    [](O &o, C &c) {
                        CPageSet *p = Self<KrtPage>(o).pageSet();
                        c.SetBool(p && p->IsPortrait());
                    },
                    [](O &o, C &c) {
                        // Automation's True is -1, so the value is compared with VARIANT_FALSE and
                        // anything that is not zero selects portrait.
                        if (CPageSet *p = Self<KrtPage>(o).pageSet())
                            c.value().boolVal != VARIANT_FALSE ? p->SetPortrait() : p->SetLandscape();
                    }),
                PageLong<&P::GetLeftMargin, &P::SetLeftMargin>("MarginLeft", -1),
                PageLong<&P::GetRightMargin, &P::SetRightMargin>("MarginRight", -1),
                PageLong<&P::GetTopMargin, &P::SetTopMargin>("MarginTop", -1),
                PageLong<&P::GetBottomMargin, &P::SetBottomMargin>("MarginBottom", -1),
                Prop(
                    "Scale", VT_R8,
                    [](O &o, C &c) {
                        double scale = 0.0;
                        // Sets the scale back to 0 when the engine reports failure, so nothing it
                        // may have left in the variable reaches the host.
                        if (CPageSet *p = Self<KrtPage>(o).pageSet(); !p || !p->GetScale(&scale))
                            scale = 0.0;
                        c.SetDouble(scale);
                    },
                    [](O &o, C &c) {
                        if (CPageSet *p = Self<KrtPage>(o).pageSet())
                            p->ScaleSet(c.value().dblVal);
                    }),
                Prop(
                    "Paper", VT_VARIANT, [](O &o, C &c) { c.SetDispatch(Self<KrtPage>(o).Paper()); },
                    [](O &o, C &c) { Self<KrtPage>(o).SetPaper(ObjectOf(c.value())); }),
                ReadOnly("Papers", VT_DISPATCH,
                         [](O &o, C &c) {
                             CPageSet *p = Self<KrtPage>(o).pageSet();
                             // Each read makes a new list from the page's papers. A host that
                             // wants to change the custom sizes and see them again has to hold on
                             // to one list object.
                             c.SetDispatch(p ? new KrtPapers(p->Papers()) : nullptr);
                         }),
                Method("FitToObjects", VT_BOOL, {VT_BOOL, VT_BOOL, VT_I4, VT_I4},
                       [](O &o, C &c) {
                           CPageSet *p = Self<KrtPage>(o).pageSet();
                           // The comparison with 0 binds tighter than &&, so it turns the engine's
                           // int result into a bool and a page without a set-up answers False
                           // before the call is made.
                           c.SetBool(p && p->FitToObjects(c.Bool(0) ? 1 : 0, c.Bool(1) ? 1 : 0,
                                                          HorizontalCode(c.Long(2)),
                                                          VerticalCode(c.Long(3))) != 0);
                       }),
                fitRect(false),
                fitRect(true),
                Method("GetPrinterPhysicalPrintableArea", VT_DISPATCH, {VT_BOOL},
                       [](O &o, C &c) { c.SetDispatch(Self<KrtPage>(o).PrinterRect(false, c.Bool(0))); }),
                Method("GetPrinterPhysicalMargins", VT_DISPATCH, {VT_BOOL},
                       [](O &o, C &c) { c.SetDispatch(Self<KrtPage>(o).PrinterRect(true, c.Bool(0))); }),
            },
    });
    return table;
}

KrtPage::KrtPage() : DispatchObject(Table()), lock_(KrtMapModule()) {}

KrtPage::KrtPage(CMapCtrl *control) : KrtPage()
{
    map_ = MapLink(control);
    // map_ has to be set first, as the record comes from it. Without a record the page stays empty
    // and behaves like one made by ProgID.
    if (_WNDRES *record = map_.record()) {
        // A page read inside a host's undo step is put back as part of it.
        pageSet_ = std::make_unique<CPageSet>(record, record->undoEnabled == 0 ? 1 : 0, 0, 1);
        // A refused copy is thrown away so that pageSet() gives null and the members fall back to
        // their defaults.
        if (pageSet_->Failed())
            pageSet_.reset();
    }
}

KrtPage::~KrtPage() = default;

KrtPage *AsKrtPage(IDispatch *object) { return dynamic_cast<KrtPage *>(object); }

CPageSet *KrtPage::pageSet() const
{
    // The copy refers to its map's record: once that is gone it is unusable.
    return pageSet_ && map_.record() ? pageSet_.get() : nullptr;
}

bool KrtPage::Apply()
{
    // True tells that there was a set-up and its Apply was called; it carries no result from the
    // engine.
    CPageSet *p = pageSet();
    if (!p)
        return false;
    p->Apply();
    return true;
}

// The engine counts centre as 0, left as 1 and right as 2. Unknown values fall to left, so the
// vertical constant 4 passed here gives 1.
int KrtPage::HorizontalCode(int32_t alignment)
{
    switch (alignment) {
    case 1: // mc_AlignCenter
        return 0;
    case 2: // mc_AlignRight
        return 2;
    default:
        return 1;
    }
}

// Centre is 0, top 1 and bottom 2. The horizontal constant 2 has no meaning here and gives top.
int KrtPage::VerticalCode(int32_t alignment)
{
    switch (alignment) {
    case 1: // mc_AlignCenter
        return 0;
    case 4: // mc_AlignBottom
        return 2;
    default:
        return 1;
    }
}

IDispatch *KrtPage::Paper() const
{
    CPageSet *p = pageSet();
    if (!p)
        return nullptr;
    const int index = p->GetActivePaperIndex();
    // The active index may name no entry of the list; the host then gets null.
    if (index < 0 || index >= int(p->Papers().size()))
        return nullptr;
    return new KrtPaper(p->Papers()[size_t(index)]);
}

void KrtPage::SetPaper(IDispatch *value)
{
    KrtPaper *paper = AsKrtPaper(value);
    // The type is checked before the set-up, so a wrong object raises an error even on a page
    // without a map.
    if (!paper)
        ThrowBadOleType();
    CPageSet *p = pageSet();
    if (!p)
        return;
    // The identifier decides and the name is just the second try. A paper that matches neither
    // falls back to the custom entry, and when there is none the page keeps its present paper.
    int index = p->GetPaperIndexByNumber(paper->identifier);
    if (index < 0)
        index = p->GetPaperIndexByName(paper->name);
    const int custom = p->GetCustomPaperIndex();
    if (index < 0) {
        if (custom < 0)
            return;
        index = custom;
    }
    p->SetPaperByIndex(index);
    // Sizes are written for the custom entry alone. A paper of 500 by 700 with an unknown number
    // and name selects the custom entry and gives it 500 and 700, while one whose number matches a
    // standard entry has its own sizes ignored.
    if (index == custom) {
        p->SetPageXLenght(paper->sizeX);
        p->SetPageYLenght(paper->sizeY);
    }
}

IDispatch *KrtPage::PrinterRect(bool margins, bool inPixels) const
{
    // Asks the map for its record directly and not the page set-up, so this works even when the
    // engine refused the copy. The printer object is made for this one call.
    _WNDRES *record = map_.record();
    if (!record)
        return nullptr;
    CPrinterType printer(record);
    if (!printer.IsValid())
        return nullptr;
    RECT r{};
    int ok = 0;
    if (margins)
        ok = inPixels ? printer.GetPhisicalPageMarginsSizeInPixels(&r)
                      : printer.GetPhisicalPageMarginsSizeInMillimeters(&r);
    else
        ok = inPixels ? printer.GetPhisicalPrintableAreaInPixels(&r)
                      : printer.GetPhisicalPrintableAreaInMillimeters(&r);
    if (!ok)
        return nullptr;
    auto *rect = new KrtRect;
    // The four values are copied field by field in either mode; for margins each field holds what
    // the engine put there for that side.
    rect->left = r.left;
    rect->top = r.top;
    rect->right = r.right;
    rect->bottom = r.bottom;
    return rect;
}
