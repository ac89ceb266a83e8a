// The presentation automation and the map server client against what they
// wrap, each pair timed side by side in every round so that a load weighs
// on both:
// - a ranges KrtPresentation over 10^4 identified polygons added by
//   dispatch (MapObjects.Add through Invoke) against the engine calls the
//   bridge makes on the same data: descriptor, column filled from value
//   arrays, defaults, make, repaint request and the undo step (target at
//   most 1.3). Each round's presentation is undone outside the timing.
//   Before the ratio is reported both sides must have made an object for
//   every polygon with the same values;
// - a 2 MiB GetMapFeature from a map server on a loopback address against
//   a plain loop that sends the same request and reads the same reply in
//   256-byte reads (target at most 1.3). Before the ratio is reported the
//   client's payload must equal the one the plain loop read out of the
//   reply, byte for byte.
// Run: build/<config>/bench/presentation_automation/presentation_automation
#include "bench/support/bench_check.h"
#include "bench/support/bench_control.h"
#include "bench/support/bench_timing.h"
#include "control/automation/krt_asp_utils.h"
#include "control/automation/krt_objects.h"
#include "control/automation/krt_presentation.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"
#include "engine/presentation/data_links.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_wizard.h"
#include "engine/editing/window_level/window_identifiers.h"
#include "engine/editing/window_level/window_points.h"
#include "platform/registry.h"
#include "platform/window.h"
#include "tests/support/map_test_server.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kPolygons = 10000;

// One round of two things timed side by side, each going first in every
// other round; ours / reference is appended.
void AlternatingRound(std::vector<double> &ratios, const std::function<void()> &reference,
                      const std::function<void()> &ours)
{
    double r = 0, o = 0;
    if (ratios.size() % 2 == 0) {
        r = SecondsOf(reference);
        o = SecondsOf(ours);
    } else {
        o = SecondsOf(ours);
        r = SecondsOf(reference);
    }
    ratios.push_back(o / r);
}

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

// The presentation's objects: how many, and the sum of the values they
// keep (the first double of each one's data).
struct Made {
    double objects = 0, sum = 0;
};
Made MadeBy(OBJectKernel *kernel, OBJHANDLE descr)
{
    Made m;
    for (OBJHANDLE p : PresReferenced(kernel, descr, REF_PRES_RESULT)) {
        double value = 0;
        PresDataRead(kernel, p, CLASS_PRESENT, 0, &value, sizeof value);
        m.objects += 1;
        m.sum += value;
    }
    return m;
}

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

void BM_RangesByDispatchOverEngine(benchmark::State &state)
{
    Squares s;
    Variant collection = CallByName(s.object.get(), "MapObjects", DISPATCH_PROPERTYGET);
    IDispatch *objects = collection.pdispVal;
    DISPID add = DISPID_UNKNOWN;
    const std::string name = "Add";
    objects->GetIDsOfNames({&name, 1}, {&add, 1});
    // The engine's side reads the same values through value arrays of its
    // own.
    std::vector<const VARIANT *> keyList, valueList;
    for (int i = 0; i < kPolygons; ++i) {
        keyList.push_back(&s.ids[size_t(i)]);
        valueList.push_back(&s.values[size_t(i)]);
    }
    const uint32_t keys = PresValueArrayRegister(keyList.data(), kPolygons);
    const uint32_t values = PresValueArrayRegister(valueList.data(), kPolygons);

    OBJHANDLE byDispatch = 0, byEngine = 0;
    Made dispatchMade, engineMade;
    std::vector<double> ratios;
    for (auto _ : state) {
        state.PauseTiming();
        ComPtr<KrtPresentation> p = RangesOf(s);
        state.ResumeTiming();
        auto engine = [&] { byEngine = RangesByEngine(s, keys, values); };
        auto dispatch = [&] {
            Variant arg = VariantFromDispatch(p.get());
            DISPPARAMS params{&arg, nullptr, 1, 0};
            Variant result;
            objects->Invoke(add, DISPATCH_METHOD, params, &result, nullptr, nullptr);
            byDispatch = OBJHANDLE(result.lVal);
        };
        AlternatingRound(ratios, engine, dispatch);
        state.PauseTiming();
        dispatchMade = MadeBy(s.kernel(), byDispatch);
        engineMade = MadeBy(s.kernel(), byEngine);
        Undo_Undo(s.kernel());
        Undo_Undo(s.kernel());
        state.ResumeTiming();
    }
    PresValueArrayUnregister(keys);
    PresValueArrayUnregister(values);
    double expectedSum = 0;
    for (int i = 0; i < kPolygons; ++i)
        expectedSum += i % 97;
    const char *topic = "ranges";
    if (CheckResult(&state, topic, "objects by the engine", engineMade.objects, kPolygons) &&
        CheckResult(&state, topic, "values by the engine", engineMade.sum, expectedSum) &&
        CheckResult(&state, topic, "objects by dispatch", dispatchMade.objects, engineMade.objects))
        CheckResult(&state, topic, "values by dispatch", dispatchMade.sum, engineMade.sum);
    const double ratio = MedianOf(ratios);
    state.counters["dispatch/engine"] = ratio;
    if (ResultsMatched({topic}))
        std::printf("ranges of 10^4 identifiers, dispatch over engine: %.3f (target at most 1.3)\n", ratio);
}
BENCHMARK(BM_RangesByDispatchOverEngine)->Iterations(11)->Unit(benchmark::kMillisecond);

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

void BM_FeatureOverPlainRead(benchmark::State &state)
{
    std::string payload(kFeatureSize, '\0');
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = char(' ' + (i * 7919) % 90);
    MapTestServer server(kServerAddress, KrtASPUtils::kPort, MapTestServer::Manner::Reply,
                         {"SendData " + std::to_string(payload.size()) + "\r\n" + payload + "#End"});
    if (!server.Listening()) {
        state.SkipWithError("cannot listen on the loopback address");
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
    auto plainRead = [&] { plain = PlainRead(request); };
    auto clientRead = [&] { ours = client->GetMapFeature("svc", "roads", "p=1").value_or(std::string()); };
    std::vector<double> ratios;
    for (auto _ : state)
        AlternatingRound(ratios, plainRead, clientRead);
    const double ratio = MedianOf(ratios);
    const char *topic = "feature";
    if (CheckResult(&state, topic, "bytes read plainly", double(plain.size()), double(payload.size())) &&
        CheckResult(&state, topic, "plain bytes equal", plain == payload ? 1 : 0, 1) &&
        CheckResult(&state, topic, "bytes of the client", double(ours.size()), double(plain.size())))
        CheckResult(&state, topic, "client bytes equal", ours == plain ? 1 : 0, 1);
    state.counters["client/plain"] = ratio;
    if (ResultsMatched({topic}))
        std::printf("2 MiB feature, client over plain reads: %.3f (target at most 1.3)\n", ratio);
}
BENCHMARK(BM_FeatureOverPlainRead)->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return RunControlBenchmarks(argc, argv); }
