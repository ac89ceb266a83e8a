// The internet map server client (KrtASPUtils): reads a string of the local
// machine's registry and fetches map images and feature texts from map
// servers over TCP, going on from server to server while they fail. A failed
// server is offered again once the retry interval has passed.
#pragma once

#include "platform/automation_dispatch.h"
#include "platform/automation_server.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KrtASPUtils : public DispatchObject {
public:
    static std::shared_ptr<const MemberTable> Table();
    KrtASPUtils();

    static constexpr int kMaxServers = 32;
    static constexpr size_t kMaxHost = 63;
    static constexpr int64_t kRetrySeconds = 120;
    static constexpr uint16_t kPort = 1333;
    static constexpr int kTimeoutMs = 5000;
    static constexpr uint32_t kMaxPayload = 2097152;
    // Where the server list is kept under HKEY_LOCAL_MACHINE.
    static constexpr const char *kServerKey = "Software\\KRT\\Internet Gorm Server";
    static constexpr const char *kServerValue = "Internet Address";

    struct ServerSlot {
        std::string host;
        bool available = false;
        int64_t failureTime = 0; // seconds since 1970
    };

    // The text of a value under HKEY_LOCAL_MACHINE, or "NULL" when the key
    // or the value cannot be read.
    static std::string RegGetStringLM(const std::string &subkey, const std::string &valueName);

    // One request each; the payload on success, the text of the last failure
    // after every server failed ("" when none could be tried), nothing when
    // the payload's memory could not be had.
    std::optional<std::string> GetMapFeature(const std::string &service, const std::string &feature,
                                             const std::string &parameters);
    // Without parameters the request ends at the map's name.
    std::optional<std::string> GetMapProperty(const std::string &service, const std::string &map,
                                              const std::string *parameters);

    // The clock of the failure marks, seconds since 1970 (time() unless a
    // test sets another).
    void SetClock(std::function<int64_t()> clock) { clock_ = std::move(clock); }
    // The server list, read from the registry on the first request.
    const std::vector<ServerSlot> &servers() const { return servers_; }

    void LoadServerList();
    void ParseServerList(std::string_view list);
    // The index of the server to ask, or -1 when none is available.
    int PickServer();

protected:
    ~KrtASPUtils() override;

private:
    std::optional<std::string> SendRequest(const std::string &text);

    std::vector<ServerSlot> servers_;
    bool listRead_ = false;
    std::function<int64_t()> clock_;
    ModuleLock lock_;
};
