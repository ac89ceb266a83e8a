// Smoothing one closed ring graph: short links, straight-through nodes,
// spikes and small zigzags go.
#include <memory>

#include "engine/polygon/engine_parameters.h"
#include "engine/polygon/graph.h"
#include "engine/polygon/line.h"
#include "engine/polygon/link.h"
#include "engine/polygon/node.h"

namespace {

// The neighbourhood of link L in the ring: P - prev - B - L - E - next - N.
struct RingStep {
    // These pointers are a snapshot taken before any merge. In a ring of two links prev equals
    // next, p equals e and n equals b.
    Link *link, *prev, *next;
    Node *p, *b, *e, *n;
    explicit RingStep(Link *l) : link(l)
    {
        b = l->GetBeginNode();
        e = l->GetEndNode();
        prev = l->NextAt(b);
        next = l->NextAt(e);
        p = prev->GetOtherNode(b);
        n = next->GetOtherNode(e);
    }
    // Removing B keeps E in its place; removing E keeps B.
    void RemoveB() { link->MergeNodes(e); }
    // Merging only rewires the ring: the link itself stays on the list until the caller removes
    // and deletes it.
    void RemoveE() { link->MergeNodes(b); }
    void CollapseShort() { b->AbsorbNode(e); }
};

// Takes ownership: the link is deleted even when the list does not hold it.
void DeleteFromList(DL_List<Link *> *list, Link *link)
{
    {
        DL_Iter<Link *> iter(list);
        if (iter.toitem(link))
            iter.remove();
    }
    delete link;
}

PointStatus InLine(Line &line, const LPoint *point, double marge, double *distance = nullptr)
{
    double d;
    const PointStatus status = line.PointInLine(point, d, marge);
    if (distance)
        *distance = d;
    return status;
}

} // namespace

int Graph::Smoothen(double deviation)
{
    // A triangle is left alone, since losing one link would leave two links that enclose nothing.
    if (_linklist->count() <= 3)
        return 0;
    const double maxLength = GetEngineParameters().smoothenMaxLength;
    // A flag and not a count: it becomes 1 with the first deletion.
    int changed = 0;

    // Phase 1: one walk around the ring.
    {
        DL_Iter<Link *> head(_linklist);
        head.tohead();
        Link *link = head.item();
        head.Attach();
        // Links still to be visited. Scheduling a link does not lower it, so a link scheduled at n
        // == 1 still gets the extra turn that deletes it.
        int n = _linklist->count();
        Link *scheduled = nullptr;
        Link *follow = nullptr;
        while (n > 0) {
            if (scheduled) {
                DeleteFromList(_linklist, scheduled);
                scheduled = nullptr;
                changed = 1;
                n--;
                link = follow;
                if (_linklist->count() < 3)
                    break;
                continue;
            }
            RingStep step(link);
            // Taken before the merge, because the walk goes on from here once the link is deleted.
            follow = step.next;
            if (step.b->ShorterThan(*step.e, 1.0)) {
                step.CollapseShort();
                scheduled = link;
                continue;
            }
            Line line(link);
            line.CalculateLineParameters();
            if (InLine(line, step.p, 0) == PointStatus::ON_LINE) {
                step.RemoveB();
                scheduled = link;
            } else if (InLine(line, step.n, 0) == PointStatus::ON_LINE) {
                step.RemoveE();
                scheduled = link;
            } else {
                n--;
                link = step.next;
            }
        }
    }

    // Phase 2: shortest links first, starting again after every change. It
    // runs also on the two links phase 1 may have left: they are each
    // other's neighbours, so the first step takes one of them away, and the
    // caller drops the graph.
    DL_Iter<Link *> iter(_linklist);
    iter.mergesort(ByLength);
    iter.tohead();
    int n = iter.count();
    Link *scheduled = nullptr;
    while (n > 0) {
        // Each restart has deleted one link, so the restarts must come to an end. The loop
        // finishes after a full pass in which no link was scheduled.
        if (scheduled) {
            iter.toitem(scheduled);
            iter.remove();
            delete scheduled;
            scheduled = nullptr;
            changed = 1;
            if (iter.count() < 3)
                break;
            iter.mergesort(ByLength);
            iter.tohead();
            n = iter.count();
            continue;
        }
        Link *link = iter.item();
        RingStep step(link);
        // Scheduled in advance: every branch below removes the link except the last one, which
        // clears this again. A new branch that keeps the link has to do the same.
        scheduled = link;
        if (step.b->ShorterThan(*step.e, 1.0)) {
            step.CollapseShort();
            continue;
        }
        Line prevLine(step.prev), nextLine(step.next);
        prevLine.CalculateLineParameters();
        nextLine.CalculateLineParameters();
        // P and E nearly meet, so B is the tip of a spike. With deviation 10, P (0,0), B (50,0)
        // and E (0,5), the distance is 5 and B goes, leaving a link from P to E.
        if (step.e->ShorterThan(*step.p, deviation)) {
            step.RemoveB();
            continue;
        }
        if (step.b->ShorterThan(*step.n, deviation)) {
            step.RemoveE();
            continue;
        }
        // The chords that would replace B (P to E) and E (B to N).
        // Scratch links own their scratch nodes: deleting a link frees them.
        std::unique_ptr<Link> chord1(new Link(new Node(step.p), new Node(step.e)));
        std::unique_ptr<Link> chord2(new Link(new Node(step.b), new Node(step.n)));
        Line line1(chord1.get()), line2(chord2.get());
        line1.CalculateLineParameters();
        line2.CalculateLineParameters();
        double d1 = 0, d2 = 0;
        // B may go if it lies within deviation of the chord P to E and that chord is shorter than
        // maxLength. A chord that is too long leaves the decision to the tests further down.
        const bool c1 = InLine(line1, step.b, deviation, &d1) == PointStatus::IN_LINK &&
                        step.p->ShorterThan(*step.e, maxLength);
        const bool c2 = InLine(line2, step.e, deviation, &d2) == PointStatus::IN_LINK &&
                        step.b->ShorterThan(*step.n, maxLength);
        if (c1 && c2) {
            // The node nearer to its chord goes, as that moves the outline less; a tie takes B.
            // The sign of a distance must not count: with d1 = -3 and d2 = 2, E is removed.
            if (DoubleAbs(d2) < DoubleAbs(d1))
                step.RemoveE();
            else
                step.RemoveB();
            continue;
        }
        if (c1) {
            step.RemoveB();
            continue;
        }
        if (c2) {
            step.RemoveE();
            continue;
        }
        Line line(link);
        line.CalculateLineParameters();
        LPoint crossing;
        // Exact alignment, with no limit on length. Phase 1 tested this too, but nodes moved or
        // removed since then can line up anew.
        if (InLine(line, step.p, 0) == PointStatus::ON_LINE) {
            step.RemoveB();
        } else if (InLine(line, step.n, 0) == PointStatus::ON_LINE) {
            step.RemoveE();
        } else if (InLine(nextLine, step.b, deviation) == PointStatus::IN_LINK) {
            // The link doubles back beside next. With deviation 10, P (0,0), B (100,0), E (60,5)
            // and N (300,-5), the lines of prev and next cross at (180,0), which lies on next. E
            // moves there and B goes, so prev ends where next now starts.
            if (!prevLine.TryIntersectionPoint(&crossing, &nextLine) ||
                InLine(nextLine, &crossing, 0) != PointStatus::IN_LINK) {
                // No usable crossing: B is joined straight to N.
                step.RemoveE();
            } else {
                *step.e = crossing;
                step.RemoveB();
            }
        } else if (InLine(prevLine, step.e, deviation) == PointStatus::IN_LINK) {
            // The mirror case: E lies beside prev, so the crossing has to fall on prev, and B is
            // the node that moves and stays.
            if (!prevLine.TryIntersectionPoint(&crossing, &nextLine) ||
                InLine(prevLine, &crossing, 0) != PointStatus::IN_LINK) {
                step.RemoveB();
            } else {
                *step.b = crossing;
                step.RemoveE();
            }
        } else {
            // Nothing applied, so the link stays and the pass moves on to the next longer one.
            scheduled = nullptr;
            n--;
            iter++;
        }
    }
    return changed;
}
