// The presentation automation and the map server client against what they
// wrap, on the shared harness (ours and the reference in alternating
// rounds):
// - a ranges KrtPresentation over 10^4 identified polygons added by
//   dispatch (MapObjects.Add through Invoke) against the engine calls the
//   bridge makes on the same data: descriptor, column filled from value
//   arrays, defaults, make, repaint request and the undo step. Each side
//   works on a control of its own; the presentation of its last run is
//   undone, and the KrtPresentation to add made, before each run
//   (untimed; target at most 1.3 times). Both sides must have added one undo step and made an object
//   for every polygon with the value written for it, the same objects on
//   both sides;
// - a 2 MiB GetMapFeature from a map server on a loopback address against
//   a plain loop that sends the same request and reads the same reply in
//   256-byte reads (by the wall clock: both wait on the server). The
//   client's payload must equal the one the plain loop read out of the
//   reply, byte for byte, and that one the payload served.
// Run: build/<config>/bench/presentation_automation/presentation_automation
#include "bench/control/control_app.h"
#include "bench/presentation_automation/presentation_automation_checks.h"
#include "bench/support/bench_control.h"
#include "bench/support/bench_harness.h"
#include "control/automation/krt_asp_utils.h"
#include "control/automation/krt_objects.h"
#include "control/automation/krt_presentation.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"
#include "engine/presentation/data_links.h"
#include "engine/presentation/pres_ranges.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_wizard.h"
#include "engine/editing/window_level/window_identifiers.h"
#include "engine/editing/window_level/window_points.h"
#include "platform/registry.h"
#include "platform/window.h"
#include "tests/support/map_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kPolygons = 10000;

// ---------------------------------------------------------------------------
// Presentations

struct Squares : BenchControl {
    std::vector<Variant> ids, values;
    Squares()
    {
        for (int i = 0; i < kPolygons; ++i) {
            const int32_t x = (i % 100) * 100, y = (i / 100) * 100;
            const MAP_COORDPT p[] = {{x, y}, {x + 80, y}, {x + 80, y + 80}, {x, y + 80}};
            OBJHANDLE h = 0;
            map_polygon_Create(ctl->hwnd(), &h, p, 4, 0);
            const std::string id = "S" + std::to_string(i);
            map_object_id_Set(ctl->hwnd(), h, id.c_str(), "", 0, 0, 0);
            ids.push_back(VariantFromString(id));
            values.push_back(VariantFromDouble(double(i % 97)));
        }
    }
    OBJectKernel *kernel() { return ctl->wndRes()->kernel; }
};

using presentation_automation_bench::Made;
using presentation_automation_bench::Present;
using presentation_automation_bench::Written;

// The corner of polygon i, and the value written for it.
Written WrittenRow(int i) { return {double((i % 100) * 100), double((i / 100) * 100), double(i % 97)}; }

// The presentation's objects read back out of the kernel: the polygon each
// one stands on (by its back reference), its value and class.
std::vector<Present> ObjectsOf(OBJectKernel *kernel, OBJHANDLE descr)
{
    std::vector<Present> objects;
    if (!descr)
        return objects;
    for (OBJHANDLE p : PresReferenced(kernel, descr, REF_PRES_RESULT)) {
        int32_t pos = 0;
        const OBJHANDLE polygon = FirstReference(kernel, p, REF_PRES_OBJECT_BACK, &pos);
        const MAP_COORDRECT b = polygon ? PresBoundsOf(kernel, polygon)
                                        : MAP_COORDRECT{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
        RangesPresentData d{};
        PresDataRead(kernel, p, CLASS_PRESENT, 0, &d, sizeof d);
        objects.push_back({double(b.x1), double(b.y1), d.value, double(d.colour), double(d.hatch)});
    }
    return objects;
}

// One side's control and what its last run made.
struct Side : Squares {
    OBJHANDLE descr = 0;
    int32_t stepsBefore = 0;
    // Takes back the last run's presentation; the undo steps from here on
    // are the next run's.
    void Reset()
    {
        if (descr)
            Undo_Undo(kernel());
        descr = 0;
        stepsBefore = Undo_KernelUndoStepsCount(kernel());
    }
    Made Result()
    {
        return {ObjectsOf(kernel(), descr), int64_t(Undo_KernelUndoStepsCount(kernel())) - stepsBefore};
    }
};

ComPtr<KrtPresentation> RangesOf(const Squares &s)
{
    auto p = ComPtr<KrtPresentation>::Adopt(new KrtPresentation);
    p->name = "Ranges";
    auto id = ComPtr<KrtColumn>::Adopt(new KrtColumn);
    id->name = "ID";
    id->type = KrtColumn::kIdentifier;
    auto data = ComPtr<KrtColumn>::Adopt(new KrtColumn);
    data->name = "Value";
    data->type = KrtColumn::kData;
    for (int i = 0; i < kPolygons; ++i) {
        id->dataSet().Add(s.ids[size_t(i)]);
        data->dataSet().Add(s.values[size_t(i)]);
    }
    p->columns().Add(*id.get());
    p->columns().Add(*data.get());
    return p;
}

// What the bridge does for the same presentation, by the engine's calls.
OBJHANDLE RangesByEngine(Squares &s, uint32_t keys, uint32_t values)
{
    OBJectKernel *kernel = s.kernel();
    const HWND window = s.ctl->hwnd();
    s.ctl->StopDrawingThread();
    const OBJHANDLE d = CreatePresDescr(kernel, PRES_RANGES, "Ranges");
    const OBJHANDLE column = CreatePresCol(kernel, d);
    C_SetName(kernel, column, "Value");
    FillPresCol(kernel, column, 0, "Value", int32_t(values), LINK_VARIANT, "Data", int32_t(keys));
    PresDefault(window, d);
    if (MakePresentation(window, d) <= 0)
        return 0;
    InvalidateRect(window, nullptr, TRUE);
    PresUndoRecordMade(window, kernel, d);
    return d;
}

void RangesCase(bench::Harness &harness)
{
    const std::string name = "ranges of 10^4 identifiers by dispatch / engine";
    if (!harness.Wanted(name))
        return;
    Side byDispatch, byEngine;
    Variant collection = CallByName(byDispatch.object.get(), "MapObjects", DISPATCH_PROPERTYGET);
    IDispatch *objects = collection.pdispVal;
    DISPID add = DISPID_UNKNOWN;
    const std::string addName = "Add";
    objects->GetIDsOfNames({&addName, 1}, {&add, 1});
    // The engine's side reads the same values through value arrays of its
    // own.
    std::vector<const VARIANT *> keyList, valueList;
    for (int i = 0; i < kPolygons; ++i) {
        keyList.push_back(&byEngine.ids[size_t(i)]);
        valueList.push_back(&byEngine.values[size_t(i)]);
    }
    const uint32_t keys = PresValueArrayRegister(keyList.data(), kPolygons);
    const uint32_t values = PresValueArrayRegister(valueList.data(), kPolygons);
    std::vector<Written> written;
    for (int i = 0; i < kPolygons; ++i)
        written.push_back(WrittenRow(i));
    ComPtr<KrtPresentation> presentation;
    bench::Case c(
        name,
        [&] {
            Variant arg = VariantFromDispatch(presentation.get());
            DISPPARAMS params{&arg, nullptr, 1, 0};
            Variant result;
            objects->Invoke(add, DISPATCH_METHOD, params, &result, nullptr, nullptr);
            byDispatch.descr = OBJHANDLE(result.lVal);
        },
        [&] { byEngine.descr = RangesByEngine(byEngine, keys, values); },
        [&] {
            return presentation_automation_bench::CheckRanges(byDispatch.Result(), byEngine.Result(),
                                                              written);
        });
    c.prepareOurs = [&] {
        byDispatch.Reset();
        presentation = RangesOf(byDispatch);
    };
    c.prepareReference = [&] { byEngine.Reset(); };
    c.target = 1.3;
    harness.Run(c);
    PresValueArrayUnregister(keys);
    PresValueArrayUnregister(values);
}

// ---------------------------------------------------------------------------
// The map server client

constexpr const char *kServerAddress = "127.0.0.58";
constexpr size_t kFeatureSize = 2 * 1024 * 1024;

// The plain loop: the request sent, the reply read in 256-byte reads; the
// bytes between the header line and the trailer.
std::string PlainRead(const std::string &request)
{
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(KrtASPUtils::kPort);
    inet_pton(AF_INET, kServerAddress, &a.sin_addr);
    std::string reply;
    if (connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        send(s, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
        reply.reserve(kFeatureSize + 64);
        char buffer[256];
        for (ssize_t n; (n = recv(s, buffer, sizeof buffer, 0)) > 0;)
            reply.append(buffer, size_t(n));
    }
    close(s);
    const size_t start = reply.find("\r\n");
    if (start == std::string::npos || reply.size() < start + 2 + 4)
        return {};
    return reply.substr(start + 2, reply.size() - start - 2 - 4);
}

void FeatureCase(bench::Harness &harness)
{
    const std::string name = "2 MiB feature by the client / plain reads";
    if (!harness.Wanted(name))
        return;
    std::string payload(kFeatureSize, '\0');
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = char(' ' + (i * 7919) % 90);
    MapTestServer server(kServerAddress, KrtASPUtils::kPort, MapTestServer::Manner::Reply,
                         {"SendData " + std::to_string(payload.size()) + "\r\n" + payload + "#End"});
    if (!server.Listening()) {
        harness.Fail(name, std::string("cannot listen on ") + kServerAddress);
        return;
    }
    HKEY key = 0;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, KrtASPUtils::kServerKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
    RegSetValueExA(key, KrtASPUtils::kServerValue, 0, REG_SZ, reinterpret_cast<const BYTE *>(kServerAddress),
                   DWORD(std::strlen(kServerAddress) + 1));
    RegCloseKey(key);
    auto client = ComPtr<KrtASPUtils>::Adopt(new KrtASPUtils);
    const std::string request = "GetJpeg #svc;roads;p=1\r\n"; // what the client sends
    std::string ours, plain;
    harness.Run({name, [&] { ours = client->GetMapFeature("svc", "roads", "p=1").value_or(std::string()); },
                 [&] { plain = PlainRead(request); },
                 [&] { return presentation_automation_bench::CheckFeature(ours, plain, payload); }, 1.3,
                 bench::Clock::Wall});
}

} // namespace

int main(int argc, char **argv)
{
    const ControlBenchApp app(argv);
    bench::Harness harness("presentation automation: the object model's time / the engine's", argc, argv);
    if (harness.BadArguments())
        return 1;
    RangesCase(harness);
    FeatureCase(harness);
    return harness.Finish();
}
