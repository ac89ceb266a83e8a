/*
 * Writes map documents and surveys as sets of one open datastore. Each write asks the link for a
 * new set, fills it, and saves it as the last step, so a set that exists already or fails on the
 * way ends in a trace entry and a false result. The set object lives no longer than the call.
 */
#include "editor/exchange/skw_set_writer.h"

#include "editor/exchange/skw_map.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"

namespace {

class TSKWDataStoreWriter : public TSKWSetWriter {
public:
    explicit TSKWDataStoreWriter(std::unique_ptr<TSKWLink> link) : link_(std::move(link)) {}

    bool WriteMap(const std::string &setName, TPMap &map, bool outlineOnly,
                  const std::function<void(int)> &progress) override
    {
        std::unique_ptr<TSKWMap> set = link_->NewSet(setName);
        if (!set)
            return Refused(setName, link_->LastError);
        set->OutlineOnly = outlineOnly;
        // Holding the callback by reference is enough, because the set is destroyed before this
        // method returns.
        if (progress)
            set->OnProgress = [&progress](TSKWMap &, int percent) { progress(percent); };
        // Save is not reached when Write fails, so LastError still holds the reason of the step
        // that failed.
        if (!set->Write(map.Control()) || !set->Save())
            return Refused(setName, set->LastError);
        return true;
    }

    // A template that cannot be written leaves its set empty, saved as the
    // map set of a survey always is; the user hears why.
    bool WriteSurvey(const std::string &setName, TPMap &map, const std::string &templateFile) override
    {
        std::unique_ptr<TSKWMap> set = link_->NewSet(setName);
        if (!set)
            return Refused(setName, link_->LastError);
        set->SetExtent(map.Control());
        if (!set->AddSurvey(templateFile))
            ErrorMessage("The survey template was not written into \"" + setName + "\".\n\n" +
                         set->LastError);
        if (!set->Save())
            return Refused(setName, set->LastError);
        return true;
    }

private:
    // The result is false in each case, so callers can return it directly.
    bool Refused(const std::string &setName, const std::string &why)
    {
        Global().TraceError("SKWTool : \"" + setName + "\" not written: " + why);
        if (!why.empty())
            ErrorMessage("The map set \"" + setName + "\" could not be written.\n\n" + why);
        return false;
    }

    std::unique_ptr<TSKWLink> link_;
};

} // namespace

std::unique_ptr<TSKWSetWriter> NewSKWDataStoreWriter(const std::string &dataFolder)
{
    auto link = std::make_unique<TSKWLink>(dataFolder);
    // The link is destroyed here when it has no datastore; otherwise the writer owns it and keeps
    // it open for its own lifetime.
    if (!link->HasDataStore())
        return nullptr;
    return std::make_unique<TSKWDataStoreWriter>(std::move(link));
}
