// Connection points: cookies, firing order, and sinks that unadvise, advise
// or fire again while a fire is running.
#include "widget.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// An event sink: records each Changed event and then runs its hook.
class Sink : public DispatchObject {
public:
    // The table is built on the first call and then shared, unchanged, by all sinks. Its one
    // member carries kChangedEvent as its id, so a call by that id ends in the lambda, which gets
    // back to the particular sink through the object it is handed.
    static std::shared_ptr<const MemberTable> Table()
    {
        static const auto table = std::make_shared<const MemberTable>(ClassInfo{
            .className = "Sink",
            .members = {{.name = "Changed",
                         .kind = MemberKind::Method,
                         .params = {VT_I4},
                         .get =
                             [](DispatchObject &o, MemberCall &c) {
                                 auto &self = static_cast<Sink &>(o);
                                 // Logged before the hook runs, so whatever a nested fire logs
                                 // comes after this entry.
                                 self.log->push_back(self.name + std::to_string(c.Long(0)));
                                 if (self.hook)
                                     self.hook();
                             },
                         .dispid = kChangedEvent}},
        });
        return table;
    }
    Sink(std::string n, std::vector<std::string> *l) : DispatchObject(Table()), name(std::move(n)), log(l) {}

    std::string name;
    // Not owned: the log must outlive the sink.
    std::vector<std::string> *log;
    std::function<void()> hook;
    bool alive() const { return true; }

protected:
    void *FindInterface(const IID &iid) override
    {
        // Answering to the event interface is what lets Advise accept a sink; a plain Widget is
        // turned down in RefusesSinksWithoutTheInterface.
        return iid == kWidgetEventsIid ? static_cast<IDispatch *>(this) : DispatchObject::FindInterface(iid);
    }
};

class PropertySink : public ComObject<IPropertyNotifySink> {
public:
    HRESULT OnChanged(DISPID id) override
    {
        changed.push_back(id);
        return S_OK;
    }
    HRESULT OnRequestEdit(DISPID) override { return S_OK; }
    std::vector<DISPID> changed;
};

class ConnectionTest : public testing::Test {
protected:
    // Uses EXPECT because ASSERT returns from the function, which a constructor does not allow.
    // The container is needed only to find the point and is released at once; Adopt takes over the
    // reference FindConnectionPoint handed out.
    ConnectionTest()
    {
        IConnectionPoint *p = nullptr;
        void *container = nullptr;
        EXPECT_EQ(widget->QueryInterface(IConnectionPointContainer::kIid, &container), S_OK);
        EXPECT_EQ(
            static_cast<IConnectionPointContainer *>(container)->FindConnectionPoint(kWidgetEventsIid, &p),
            S_OK);
        static_cast<IConnectionPointContainer *>(container)->Release();
        point = ComPtr<IConnectionPoint>::Adopt(p);
    }
    ~ConnectionTest() override
    {
        point = ComPtr<IConnectionPoint>(); // its references count on the widget
        widget->Release();
    }
    // A sink advised on the widget's events; the connection holds it.
    Sink *Advise(const std::string &name, DWORD *cookie)
    {
        auto *s = new Sink(name, &log);
        EXPECT_EQ(point->Advise(s->Identity(), cookie), S_OK);
        // Gives up the creating reference, so the returned pointer is borrowed and good only while
        // the connection lasts.
        s->Release();
        return s;
    }
    void Fire(int32_t n)
    {
        // Set on the field directly, not through the property; sinks receive this value as the
        // event's argument, so Fire(2) makes sink a log "a2".
        widget->width = n;
        widget->Notify(1);
    }

    Widget *widget = new Widget;
    ComPtr<IConnectionPoint> point;
    std::vector<std::string> log;
};

TEST_F(ConnectionTest, FiresInOrderOfAdviseUntilUnadvised)
{
    DWORD a = 0, b = 0, c = 0;
    Advise("a", &a);
    Advise("b", &b);
    Advise("c", &c);
    EXPECT_TRUE(a != b && b != c && a != c);
    Fire(1);
    ASSERT_EQ(point->Unadvise(b), S_OK);
    // A cookie is good for one Unadvise, and zero does not stand for a connection.
    EXPECT_EQ(point->Unadvise(b), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point->Unadvise(0), CONNECT_E_NOCONNECTION);
    Fire(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "c1", "a2", "c2"}));
    // Cookies are not used again.
    DWORD d = 0;
    Advise("d", &d);
    EXPECT_NE(d, b);
    EXPECT_EQ(point->Unadvise(a), S_OK);
    EXPECT_EQ(point->Unadvise(c), S_OK);
    EXPECT_EQ(point->Unadvise(d), S_OK);
}

TEST_F(ConnectionTest, SinksThatUnadviseDuringAFire)
{
    DWORD a = 0, b = 0, c = 0;
    Sink *sa = Advise("a", &a);
    Advise("b", &b);
    Advise("c", &c);
    // a unadvises itself (dropping the connection's reference to it while it
    // runs) and c, which has not had its turn yet.
    sa->hook = [&] {
        EXPECT_EQ(point->Unadvise(a), S_OK);
        EXPECT_EQ(point->Unadvise(c), S_OK);
        EXPECT_TRUE(sa->alive());
    };
    // Sink a logs a1 and drops a and c; b still gets its turn, while c is passed over although it
    // was connected when the fire began. The second fire finds only b.
    Fire(1);
    Fire(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "b2"}));
    EXPECT_EQ(point->Unadvise(b), S_OK);
}

TEST_F(ConnectionTest, SinksThatCallBackDuringAFire)
{
    DWORD a = 0, b = 0, late = 0;
    Sink *sa = Advise("a", &a);
    Advise("b", &b);
    // a fires again once from inside its call, then advises another sink,
    // which hears only fires that start after it was advised.
    int depth = 0;
    sa->hook = [&] {
        // The counter stops the recursion: the nested fire enters with depth 1 and does nothing
        // more, as does Fire(3) later.
        if (depth++ == 0) {
            Fire(2);
            Advise("late", &late);
        }
    };
    // The order is a1, then a2 and b2 from the nested fire, then b1. By then the widget's width is
    // already 2, so the outer fire must carry its own argument and not read the width again for
    // each sink.
    Fire(1);
    // The outer fire goes on to b with its own argument.
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "a2", "b2", "b1"}));
    log.clear();
    Fire(3);
    EXPECT_EQ(log, (std::vector<std::string>{"a3", "b3", "late3"}));
    for (DWORD cookie : {a, b, late})
        EXPECT_EQ(point->Unadvise(cookie), S_OK);
}

TEST_F(ConnectionTest, RefusesSinksWithoutTheInterface)
{
    auto *notSink = new Widget;
    DWORD cookie = 0;
    EXPECT_EQ(point->Advise(notSink->Identity(), &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(point->Advise(nullptr, &cookie), E_POINTER);
    notSink->Release();
    IID iid{};
    EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, kWidgetEventsIid);

    void *container = nullptr;
    ASSERT_EQ(widget->QueryInterface(IConnectionPointContainer::kIid, &container), S_OK);
    IConnectionPoint *none = nullptr;
    // The widget's own interface is not an event source, so no point is found for it.
    EXPECT_EQ(static_cast<IConnectionPointContainer *>(container)->FindConnectionPoint(kWidgetIid, &none),
              CONNECT_E_NOCONNECTION);
    EXPECT_EQ(none, nullptr);
    static_cast<IConnectionPointContainer *>(container)->Release();
}

TEST_F(ConnectionTest, PropertyChangeNotices)
{
    auto *sink = new PropertySink;
    DWORD cookie = 0;
    ASSERT_EQ(widget->notices->Advise(sink, &cookie), S_OK);
    // Goes through the property by name, unlike Fire, so the notice comes from the put itself.
    ASSERT_EQ(PutByName(widget, "width", VariantFromLong(12)), S_OK);
    EXPECT_EQ(sink->changed, std::vector<DISPID>{1});
    EXPECT_EQ(widget->notices->Unadvise(cookie), S_OK);
    // The value differs from 12, so this is a real change, and the list staying at one entry shows
    // the sink is disconnected.
    ASSERT_EQ(PutByName(widget, "width", VariantFromLong(13)), S_OK);
    EXPECT_EQ(sink->changed, std::vector<DISPID>{1}) << "no notice after Unadvise";
    // The test kept its creating reference until here, which is why the sink can still be read
    // after Unadvise.
    sink->Release();
}

} // namespace
