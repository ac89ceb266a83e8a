// What the editor makes sure of at every start: the control's class is
// registered from its library, and the engine lists the projection modules.
#include "editor/main/first_run.h"

#include "editor/shell/support/reg_link.h"
#include "tests/editor/fake_control/fake_control_ids.h"

#include "platform/message_box.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Gives each test a temporary folder with a registry of its own in it, and collects message boxes
// as texts instead of showing them, so a registration made by one test is not there for the next.
class FirstRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        setenv("MAP_REGISTRY_DIR", (dir.path() + "/registry").toLocal8Bit().constData(), 1);
        // The hook captures this fixture, so TearDown has to put the previous one back before the
        // fixture is gone. It answers IDOK to every box.
        previous = SetMessageBoxHook([this](const MessageBoxRequest &r) {
            boxes.push_back(r.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook(previous);
        unsetenv("MAP_REGISTRY_DIR");
    }
    std::string File(const char *name, const QByteArray &content)
    {
        const QString path = dir.path() + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path.toStdString();
    }

    QTemporaryDir dir;
    MessageBoxHook previous;
    std::vector<std::string> boxes;
};

TEST_F(FirstRunTest, RegistersTheFirstLibraryFoundOnce)
{
    // The folder "nowhere" is not made, so the first candidate cannot exist and the second has to
    // be taken.
    const std::string missing = (dir.path() + "/nowhere/libKrtMap.so").toStdString();
    EXPECT_EQ(RegisteredServerOf(kFakeMapClsid), "");
    EXPECT_EQ(EnsureControlRegistered(kFakeMapClsid, {missing, MAP_FAKE_CONTROL}),
              TRegistrationResult::Registered);
    EXPECT_EQ(RegisteredServerOf(kFakeMapClsid), MAP_FAKE_CONTROL);
    // The one candidate offered here does not exist, yet the call succeeds: the registration in
    // place is enough and no candidate is needed.
    EXPECT_EQ(EnsureControlRegistered(kFakeMapClsid, {missing}), TRegistrationResult::AlreadyRegistered);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FirstRunTest, AStaleRegistrationIsMadeAgain)
{
    const TRegLink server(HKEY_CLASSES_ROOT, "\\CLSID\\" + GuidToString(kFakeMapClsid) + "\\InprocServer32");
    // The unnamed value of the key holds the library's path; here it names a file that does not
    // exist, so the key alone must not count as registered.
    ASSERT_TRUE(server.WriteString("", (dir.path() + "/gone.so").toStdString()));
    EXPECT_EQ(EnsureControlRegistered(kFakeMapClsid, {MAP_FAKE_CONTROL}), TRegistrationResult::Registered);
    EXPECT_EQ(RegisteredServerOf(kFakeMapClsid), MAP_FAKE_CONTROL);
}

TEST_F(FirstRunTest, ALibraryThatCannotServeGivesAMessage)
{
    struct Case {
        const char *name;
        std::vector<std::string> candidates;
        const char *inMessage;
    };
    const std::string garbage = File("libKrtMap.so", "not a library at all");
    const std::string empty = File("empty.so", "");
    const Case cases[] = {
        {"none", {}, "Unable to find the map control library"},
        {"missing", {(dir.path() + "/x.so").toStdString()}, "Unable to find"},
        {"garbage", {garbage}, "Unable to load the map control library"},
        {"empty", {empty}, "Unable to load"},
    };
    for (const Case &c : cases) {
        boxes.clear();
        EXPECT_EQ(EnsureControlRegistered(kFakeMapClsid, c.candidates), TRegistrationResult::Failed)
            << c.name;
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_NE(boxes[0].find(c.inMessage), std::string::npos) << c.name << ": " << boxes[0];
        // A failure must leave no server behind. The cases share one registry, so this also shows
        // that the next case starts unregistered.
        EXPECT_EQ(RegisteredServerOf(kFakeMapClsid), "") << c.name;
    }
}

TEST_F(FirstRunTest, ProjectionModulesAreListedOnce)
{
    const TRegLink key(HKEY_CURRENT_USER, kProjectionsKey);
    // One listed under a name of its own, one value of the wrong type.
    ASSERT_TRUE(key.WriteString("Transverse Mercator", "tm.so"));
    ASSERT_TRUE(key.WriteInteger("utm.so", 7));
    // "tm.so" counts as listed by its data, although its value has another name. "utm.so" exists
    // only as the integer 7, which does not count, so it alone is added and returned.
    EXPECT_EQ(EnsureProjectionModules({"tm.so", "utm.so"}), (std::vector<std::string>{"utm.so"}));
    EXPECT_EQ(key.GetString("utm.so", ""), "utm.so");
    EXPECT_EQ(key.GetString("Transverse Mercator", ""), "tm.so");
    EXPECT_TRUE(EnsureProjectionModules({"tm.so", "utm.so"}).empty());
    // Still two values: the integer was overwritten by the string under the same name, and no
    // second entry was made for "tm.so".
    EXPECT_EQ(key.ValueNames().size(), 2u);
}

} // namespace
