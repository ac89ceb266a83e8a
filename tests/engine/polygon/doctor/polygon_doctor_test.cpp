#include "engine/polygon/doctor/polygon_doctor.h"

#include "engine/editing/set_geometry.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"
#include "platform/message_box.h"
#include "tests/engine/editing/editing_fixture.h"
#include "tests/engine/polygon/doctor/doctor_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Ring = std::vector<MAP_COORDPT>;

class PolygonDoctorTest : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        rec.undoEnabled = 1;
        SetMessageBoxHook([this](const MessageBoxRequest &r) {
            asked.push_back(r);
            return answer;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook({});
        EditingTest::TearDown();
    }
    std::vector<MessageBoxRequest> asked;
    int answer = IDNO;

private:
    // The question asked in the box the window floor enters.
    const DoctorAskedInABox doctorBox_{recordServices};
};

TEST_F(PolygonDoctorTest, RepeatedPointsAndBackLoopsGoWithoutAQuestion)
{
    const Ring square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    struct Case {
        const char *name;
        Ring points;
        Ring repaired;
    } cases[] = {
        {"clean", square, square},
        {"repeated point", {{0, 0}, {100, 0}, {100, 0}, {100, 100}, {0, 100}}, square},
        {"point three times", {{0, 0}, {100, 0}, {100, 0}, {100, 0}, {100, 100}, {0, 100}}, square},
        {"spike", {{0, 0}, {100, 0}, {150, 50}, {100, 0}, {100, 100}, {0, 100}}, square},
        // The repetition is the last point, where the ring closes onto the
        // first: that one goes, and the ring keeps its start.
        {"closing point repeated", {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, square},
    };
    for (const Case &c : cases) {
        OBJHANDLE h = polygon(c.points);
        EXPECT_EQ(PolygonDoctor(&h, window), 1) << c.name;
        EXPECT_NE(h, 0u) << c.name;
        EXPECT_EQ(points(h), c.repaired) << c.name;
    }
    EXPECT_TRUE(asked.empty());
}

// The question comes in the box the window floor enters when the engine
// loads, with the answer the user gives.
TEST_F(PolygonDoctorTest, TooFewPointsAskBeforeDeleting)
{
    struct Case {
        const char *name;
        Ring points;
        int answer;
        const char *textStart;
    } cases[] = {
        {"two points, No",
         {{0, 0}, {100, 0}},
         IDNO,
         "Polygon has only 2 points.\nParameters of object:\nLayer number: "},
        {"spike only, No",
         {{0, 0}, {100, 0}, {0, 0}},
         IDNO,
         "Polygon has 3 points. It is not possible to shrink it to correct\n"},
        {"two points, Yes", {{0, 0}, {100, 0}}, IDYES, "Polygon has only 2 points."},
    };
    for (const Case &c : cases) {
        OBJHANDLE h = polygon(c.points);
        const OBJHANDLE original = h;
        asked.clear();
        answer = c.answer;
        rec.flags &= ~WNDRES_MODIFIED;
        const int steps = Undo_KernelUndoStepsCount(kernel());
        EXPECT_EQ(PolygonDoctor(&h, window), 1) << c.name;
        ASSERT_EQ(asked.size(), 1u) << c.name;
        EXPECT_EQ(asked[0].caption, "Doctor");
        EXPECT_EQ(asked[0].text.rfind(c.textStart, 0), 0u) << asked[0].text;
        EXPECT_NE(
            asked[0].text.find("Identifires: (none),(none)\nRectangle:\nleft: 0,\ntop: 0,\nright: 100,"),
            std::string::npos)
            << asked[0].text;
        EXPECT_NE(asked[0].text.find("DELETE IT?"), std::string::npos);
        EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps) << c.name;
        if (c.answer == IDYES) {
            EXPECT_EQ(h, 0u);
            EXPECT_EQ(GetOBJectClassID(kernel(), original), 0u);
            EXPECT_TRUE(rec.flags & WNDRES_MODIFIED);
        } else {
            EXPECT_EQ(h, original);
            EXPECT_EQ(points(h).size(), c.points.size() == 2 ? 2u : 3u) << c.name;
            EXPECT_FALSE(rec.flags & WNDRES_MODIFIED);
        }
    }
}

// The doctor asks whoever the floor above entered, never a box of its own:
// an entered answer decides without a box, and with nobody entered the
// answer is No and the polygon stays. The question is the one the box asks.
TEST_F(PolygonDoctorTest, TheQuestionGoesToWhoeverIsEnteredAndNobodyMeansNo)
{
    struct Case {
        const char *name;
        bool entered;
        bool answer;
    } cases[] = {{"nobody", false, false}, {"keeps", true, false}, {"deletes", true, true}};
    for (const Case &c : cases) {
        std::vector<PolygonDoctorQuestion> questions;
        PolygonDoctorAsk ask;
        if (c.entered)
            ask = [&](const PolygonDoctorQuestion &q) {
                questions.push_back(q);
                return c.answer;
            };
        EngineBoxServices boxes;
        boxes.polygonDoctorAsk = ask;
        const EngineBoxServices *box = std::exchange(recordServices.boxes, &boxes);
        asked.clear();
        rec.flags &= ~WNDRES_MODIFIED;
        OBJHANDLE h = polygon({{0, 0}, {100, 0}});
        const OBJHANDLE original = h;
        EXPECT_EQ(PolygonDoctor(&h, window), 1) << c.name;
        recordServices.boxes = box;
        EXPECT_TRUE(asked.empty()) << c.name;
        ASSERT_EQ(questions.size(), c.entered ? 1u : 0u) << c.name;
        if (c.entered) {
            EXPECT_EQ(questions[0].window, window);
            EXPECT_EQ(questions[0].text.rfind("Polygon has only 2 points.", 0), 0u) << questions[0].text;
            EXPECT_EQ(std::string(questions[0].caption), "Doctor");
            EXPECT_EQ(questions[0].style, UINT(MB_YESNO));
        }
        EXPECT_EQ(h, c.answer ? 0u : original) << c.name;
        EXPECT_EQ(GetOBJectClassID(kernel(), original), c.answer ? 0u : uint32_t(CLASS_POLYGON)) << c.name;
        EXPECT_EQ((rec.flags & WNDRES_MODIFIED) != 0, c.answer) << c.name;
    }
    // The box the engine enters when it loads asks again.
    OBJHANDLE h = polygon({{0, 0}, {100, 0}});
    asked.clear();
    EXPECT_EQ(PolygonDoctor(&h, window), 1);
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(PolygonDoctorTest, BadHandlesAreRefused)
{
    OBJHANDLE none = 0;
    EXPECT_EQ(PolygonDoctor(&none, window), 0);
    EXPECT_EQ(PolygonDoctor(nullptr, window), 0);
    OBJHANDLE line = polyline({{0, 0}, {10, 0}, {10, 0}});
    EXPECT_EQ(PolygonDoctor(&line, window), 0);
    EXPECT_EQ(points(line).size(), 3u);
    OBJHANDLE freed = polygon({{0, 0}, {10, 0}, {10, 10}});
    OBJectDelete(kernel(), freed);
    EXPECT_EQ(PolygonDoctor(&freed, window), 0);
    OBJHANDLE good = polygon({{0, 0}, {10, 0}, {10, 10}});
    EXPECT_EQ(PolygonDoctor(&good, 0), 0);
    EXPECT_TRUE(asked.empty());
}

} // namespace

// Random rings with repeated points and spikes (nested ones too) put in
// anywhere, the closing point included: the doctor leaves no repeated point
// and no back loop, keeps the ring's signed area, and keeps the ring's own
// corners in their order, without a question.
TEST_F(PolygonDoctorTest, RandomRepeatsAndSpikesLeaveTheRingItWas)
{
    std::mt19937 rng(4185);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // A convex ring: corners at rising angles on one circle.
        const int n = 3 + int(rng() % 8);
        Ring ring;
        for (int k = 0; k < n; ++k) {
            const double a = 6.283185307179586 * (k + 0.4 * double(rng() % 100) / 100.0) / n;
            const MAP_COORDPT p{int32_t(std::lround(1000 * std::cos(a))),
                                int32_t(std::lround(1000 * std::sin(a)))};
            if (ring.empty() || p.x != ring.back().x || p.y != ring.back().y)
                ring.push_back(p);
        }
        if (ring.size() < 3)
            continue;
        Ring damaged;
        for (const MAP_COORDPT &p : ring) {
            damaged.push_back(p);
            for (int extra = int(rng() % 3); extra-- > 0;) {
                if (rng() % 2) {
                    damaged.push_back(p); // repeated
                } else {
                    // A spike out and back, sometimes with a spike on its tip.
                    const MAP_COORDPT tip{p.x + int32_t(rng() % 400) - 200, p.y + int32_t(rng() % 400) - 200};
                    damaged.push_back(tip);
                    if (rng() % 3 == 0) {
                        damaged.push_back({tip.x + 7, tip.y - 3});
                        damaged.push_back(tip);
                    }
                    damaged.push_back(p);
                }
            }
        }
        if (rng() % 4 == 0)
            damaged.push_back(damaged.front()); // the closing point repeated
        OBJHANDLE h = polygon(damaged);
        asked.clear();
        ASSERT_EQ(PolygonDoctor(&h, window), 1);
        EXPECT_TRUE(asked.empty());
        ASSERT_NE(h, 0u);
        const Ring left = points(h);
        ASSERT_GE(left.size(), 3u);
        const size_t m = left.size();
        for (size_t i = 0; i < m; ++i) {
            const MAP_COORDPT &p = left[i], &q = left[(i + 1) % m], &r = left[(i + 2) % m];
            EXPECT_FALSE(p.x == q.x && p.y == q.y) << "repeated point at " << i;
            EXPECT_FALSE(p.x == r.x && p.y == r.y) << "back loop at " << i;
        }
        EXPECT_EQ(SetOfLinesegmentArea(uint32_t(left.size()), left.data()),
                  SetOfLinesegmentArea(uint32_t(ring.size()), ring.data()));
        // The ring's corners, in order from wherever the doctor's ring starts.
        const auto start = std::find_if(left.begin(), left.end(), [&](const MAP_COORDPT &p) {
            return p.x == ring.front().x && p.y == ring.front().y;
        });
        ASSERT_NE(start, left.end());
        Ring turned(start, left.end());
        turned.insert(turned.end(), left.begin(), start);
        EXPECT_EQ(turned.size(), ring.size());
        for (size_t i = 0; i < std::min(turned.size(), ring.size()); ++i)
            EXPECT_TRUE(turned[i].x == ring[i].x && turned[i].y == ring[i].y) << "corner " << i;
        OBJectDelete(kernel(), h);
    }
}
