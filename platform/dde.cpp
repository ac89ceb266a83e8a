/*
 * Runs the client end of DDE conversations over local stream sockets, with one process-wide table
 * behind all the handles. DdeConnect opens the socket and shakes hands, and DdeClientTransaction
 * sends a frame and, for a request, blocks in waitFor until its answer comes. Advise data that
 * arrives meanwhile is put aside, and drain hands it to the instance's callback later from the Qt
 * event loop, as it does with frames the socket notifier announces. The table's mutex is not
 * recursive and is released before a callback runs, so callbacks may call these functions again.
 */
#include "platform/dde.h"

#include "platform/dde_framing.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// Besides the handshake, this bounds each single wait for room in sendAll.
constexpr int kConnectTimeoutMs = 2000;

struct Instance {
    PFNCALLBACK callback = nullptr;
};

// The table's mutex guards only the look-up of a conversation, not these fields, so they are to be
// used on the conversation's own thread. Shared ownership keeps the record alive while a callback
// ends the conversation.
struct Conversation {
    HCONV id = 0;
    DWORD instance = 0;
    int fd = -1;
    std::string topic;
    // Bytes read and not yet taken as frames: the first `used` bytes of the
    // buffer, whose size only grows (so reads are not preceded by zeroing).
    std::vector<char> input;
    size_t used = 0;
    std::deque<dde_frame::Frame> kept; // advise data that came during a request
    // Also the context object of the scheduled drains; it turns null by itself once the notifier
    // is deleted.
    QPointer<QSocketNotifier> notifier;
    bool alive = true;
    bool ended = false; // the server closed its end; frames read may remain
    bool disconnectTold = false;
    // Starts at 1 because the handshake waits for its acknowledgement under id 0.
    uint32_t nextTransaction = 1;
};

// One counter numbers all kinds of handle, so a number stands in one map only: an instance may be
// 1, its two strings 2 and 3 and the conversation 4. 0 is left to mean failure.
struct Tables {
    std::mutex mutex;
    uint32_t nextId = 1;
    std::map<DWORD, Instance> instances;
    std::map<HSZ, std::string> strings;
    std::map<HDDEDATA, std::string> data;
    std::map<HCONV, std::shared_ptr<Conversation>> conversations;
};

Tables &tables()
{
    static Tables t;
    return t;
}

// The caller must hold the mutex; the counter has no protection of its own.
uint32_t newId(Tables &t) { return t.nextId++; }

std::shared_ptr<Conversation> conversationOf(HCONV id)
{
    Tables &t = tables();
    std::lock_guard lock(t.mutex);
    const auto it = t.conversations.find(id);
    return it == t.conversations.end() ? nullptr : it->second;
}

// An unknown handle and an empty string both give an empty result; only found tells them apart.
std::string stringOf(HSZ handle, bool *found = nullptr)
{
    Tables &t = tables();
    std::lock_guard lock(t.mutex);
    const auto it = t.strings.find(handle);
    if (found)
        *found = it != t.strings.end();
    return it == t.strings.end() ? std::string() : it->second;
}

// Takes the mutex itself, so calling it with the lock held would deadlock. The bytes stay in the
// table until DdeFreeDataHandle.
HDDEDATA newData(std::string bytes)
{
    Tables &t = tables();
    std::lock_guard lock(t.mutex);
    const HDDEDATA h = newId(t);
    t.data[h] = std::move(bytes);
    return h;
}

bool sendAll(int fd, const std::string &bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the process. A partial send goes on from the offset reached.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The time limit starts afresh at each wait, so a long message to a slow reader may
            // take longer in all.
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, kConnectTimeoutMs) <= 0)
                return false;
            continue;
        }
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

// Reads what the socket has now; false at its end or on an error.
bool readSome(Conversation &c)
{
    constexpr size_t kChunk = 256 * 1024;
    for (;;) {
        // Straight into the input's tail, without a buffer between; once a
        // frame's length is known its whole room is made at once, so that
        // a large answer is not copied again as the input grows.
        size_t wanted = c.used + kChunk;
        // The first four bytes hold the length of what follows them. With 4 bytes used and a
        // length of 1,000,000, wanted becomes 1,000,004 rather than 262,148. A length above the
        // limit is not allowed to drive the allocation.
        if (c.used >= 4) {
            const uint32_t length = dde_frame::get32(c.input.data());
            if (length <= dde_frame::kMaxFrame)
                wanted = std::max(wanted, 4 + size_t(length));
        }
        // wanted is at least kChunk beyond the used bytes, which is what lets recv write a full
        // chunk at the tail.
        if (c.input.size() < wanted)
            c.input.resize(std::max(c.input.size() * 2, wanted));
        const ssize_t n = ::recv(c.fd, c.input.data() + c.used, kChunk, MSG_DONTWAIT);
        if (n > 0)
            c.used += size_t(n);
        if (n > 0) {
            // A short read is taken to mean the socket is empty for now; if the peer has also
            // closed, the next call finds that out.
            if (size_t(n) < kChunk)
                return true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        // Reached at the end of the stream (n is 0) or on a real error; bytes read before it stay
        // in the input and can still be taken as frames.
        return false;
    }
}

// The next whole frame of the input; 0 none yet, -1 damaged stream.
int takeFrame(Conversation &c, dde_frame::Frame *f)
{
    size_t used = 0;
    const int r = dde_frame::Decode(std::string_view(c.input.data(), c.used), f, &used);
    if (r == 1) {
        // The rest moves to the front, since decoding starts at the buffer's first byte: after a
        // 60-byte frame out of 100 used bytes, 40 move down and used becomes 40. The ranges may
        // overlap, hence memmove.
        std::memmove(c.input.data(), c.input.data() + used, c.used - used);
        c.used -= used;
    }
    return r;
}

// May be called repeatedly, as the descriptor is closed once and then set to -1. It neither
// removes the table entry nor tells the callback; that is left to DdeDisconnect and drain.
void closeConversation(Conversation &c)
{
    c.alive = false;
    // The notifier stays (disabled) until the conversation is ended: it is
    // the context of the drain that tells the callback.
    if (c.notifier)
        c.notifier->setEnabled(false);
    // Closed only after the notifier is disabled, so the event loop does not go on watching a
    // number the system may give to another file.
    if (c.fd >= 0)
        ::close(c.fd);
    c.fd = -1;
}

PFNCALLBACK callbackOf(DWORD instance)
{
    Tables &t = tables();
    std::lock_guard lock(t.mutex);
    const auto it = t.instances.find(instance);
    return it == t.instances.end() ? nullptr : it->second.callback;
}

// The topic, item and data handles live only for the length of the callback, which must copy
// whatever it wants to keep.
void deliverAdvise(const std::shared_ptr<Conversation> &c, const dde_frame::Frame &f)
{
    const PFNCALLBACK callback = callbackOf(c->instance);
    if (!callback)
        return;
    HSZ topic, item;
    {
        // This scope ends before newData, which locks the same mutex.
        Tables &t = tables();
        std::lock_guard lock(t.mutex);
        topic = newId(t);
        t.strings[topic] = c->topic;
        item = newId(t);
        t.strings[item] = f.item;
    }
    const HDDEDATA data = newData(f.data);
    callback(XTYP_ADVDATA, f.format, c->id, topic, item, data, 0, 0);
    DdeFreeDataHandle(data);
    DdeFreeStringHandle(c->instance, topic);
    DdeFreeStringHandle(c->instance, item);
}

void tellDisconnect(const std::shared_ptr<Conversation> &c)
{
    if (c->disconnectTold)
        return;
    // Set before the call, so that a drain nested inside the callback does not report the
    // disconnection twice.
    c->disconnectTold = true;
    if (const PFNCALLBACK callback = callbackOf(c->instance))
        callback(XTYP_DISCONNECT, 0, c->id, 0, 0, 0, 0, 0);
}

// The next frame, reading the socket when none is whole yet; 0 none yet
// (or none left after the end), -1 a damaged stream.
int nextFrame(Conversation &c, dde_frame::Frame *f)
{
    int r = takeFrame(c, f);
    // Reads at most once, and only when the buffer holds no whole frame; after the end, buffered
    // frames still come out one by one.
    if (r == 0 && c.alive && !c.ended) {
        if (!readSome(c))
            c.ended = true;
        r = takeFrame(c, f);
    }
    return r;
}

// Hands kept advise data, then whatever the socket has, to the callback;
// on the conversation's thread, from its event loop. Frames that came
// before the server went are handed on before the disconnection.
void drain(HCONV id)
{
    for (;;) {
        // Looked up again on every round because the callback may have ended the conversation;
        // then the look-up fails and the loop stops.
        const std::shared_ptr<Conversation> c = conversationOf(id);
        if (!c)
            return;
        // Kept frames were received before those still in the input, so going first preserves the
        // order of arrival.
        if (!c->kept.empty()) {
            const dde_frame::Frame f = std::move(c->kept.front());
            // Taken off the queue before the callback, which may make a request that adds to the
            // queue, or run a nested drain.
            c->kept.pop_front();
            deliverAdvise(c, f);
            continue;
        }
        dde_frame::Frame f;
        const int r = nextFrame(*c, &f);
        if (r == 1) {
            // Late answers of timed-out requests and advise
            // acknowledgements are dropped.
            if (f.kind == dde_frame::AdviseData)
                deliverAdvise(c, f);
            continue;
        }
        // No whole frame is left here. Without an end or damage the conversation stays open and
        // the next notifier signal resumes the work.
        if (r < 0 || c->ended)
            closeConversation(*c);
        if (!c->alive)
            tellDisconnect(c);
        return;
    }
}

// Goes through the event loop so that the callback never runs inside the caller's request. The id
// is captured, not the record, so a conversation ended in the meantime is simply not found.
// Without a notifier nothing is scheduled.
void scheduleDrain(const std::shared_ptr<Conversation> &c)
{
    if (c->notifier) {
        const HCONV id = c->id;
        QTimer::singleShot(0, c->notifier.data(), [id] { drain(id); });
    }
}

// Gives poll's result: positive when there is something to read or the peer hung up, 0 on
// time-out, negative on error.
int waitReadable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const int r = ::poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        return r;
    }
}

// Waits for the frame of the given kind and id; advise data that comes
// meanwhile is kept. false on time-out, end or damage.
bool waitFor(const std::shared_ptr<Conversation> &c, uint8_t kind, uint32_t id, int timeoutMs,
             dde_frame::Frame *out, bool *timedOut)
{
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs);
    *timedOut = false;
    for (;;) {
        dde_frame::Frame f;
        // Buffered frames are looked at before the end and the deadline, so an answer that came
        // just before the server closed still counts.
        const int r = takeFrame(*c, &f);
        if (r == 1) {
            // The id matters as well as the kind: if request 3 timed out and request 4 is waiting,
            // a late answer to 3 is dropped here.
            if (f.kind == kind && f.id == id) {
                *out = std::move(f);
                // Kept frames have already left the socket, so the notifier will not fire for
                // them.
                if (!c->kept.empty())
                    scheduleDrain(c);
                return true;
            }
            if (f.kind == dde_frame::AdviseData)
                c->kept.push_back(std::move(f));
            continue;
        }
        // timedOut stays false here, which is how the caller tells a lost conversation from a slow
        // one.
        if (r < 0 || c->ended || !c->alive) {
            closeConversation(*c);
            scheduleDrain(c);
            return false;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        // A time-out leaves the conversation open. With a timeout of 0 only frames already
        // buffered are considered.
        if (left <= 0) {
            *timedOut = true;
            if (!c->kept.empty())
                scheduleDrain(c);
            return false;
        }
        if (waitReadable(c->fd, int(left)) > 0 && !readSome(*c))
            c->ended = true;
    }
}

// Any permission bit for group or others fails the test: mode 0700 passes, 0750 does not. A
// missing folder fails too.
bool folderIsPrivate(const std::string &folder)
{
    struct stat st;
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

} // namespace

// A variable set to an empty string counts as unset. For user id 1000 with neither variable set
// the result is /tmp/map-dde-1000. The folder is only named here, not created.
std::string DdeServiceFolder()
{
    if (const char *dir = std::getenv("MAP_DDE_DIR"); dir && *dir)
        return dir;
    if (const char *run = std::getenv("XDG_RUNTIME_DIR"); run && *run)
        return std::string(run) + "/map-dde";
    return "/tmp/map-dde-" + std::to_string(::getuid());
}

std::string DdeServicePath(const std::string &service)
{
    // The name must be a single path component, so that it cannot lead out of the service folder.
    if (service.empty() || service == "." || service == ".." || service.find('/') != std::string::npos ||
        service.find('\0') != std::string::npos)
        return {};
    std::string path = DdeServiceFolder() + "/" + service;
    // The comparison includes equality to leave room for the terminating NUL, which DdeConnect
    // copies along with the path.
    if (path.size() >= sizeof(sockaddr_un{}.sun_path))
        return {};
    return path;
}

UINT DdeInitializeA(DWORD *instance, PFNCALLBACK callback, DWORD, DWORD)
{
    if (!instance || !callback)
        return DMLERR_INVALIDPARAMETER;
    Tables &t = tables();
    std::lock_guard lock(t.mutex);
    // A non-zero instance means a repeated initialisation: it must be known, and only its callback
    // is replaced.
    if (*instance) {
        const auto it = t.instances.find(*instance);
        if (it == t.instances.end())
            return DMLERR_INVALIDPARAMETER;
        it->second.callback = callback;
        return DMLERR_NO_ERROR;
    }
    *instance = newId(t);
    t.instances[*instance].callback = callback;
    return DMLERR_NO_ERROR;
}

// Every call makes a new handle, even for equal text, so each one needs its own
// DdeFreeStringHandle, and handles cannot be compared in place of their strings.
HSZ DdeCreateStringHandleA(DWORD instance, const char *text, int)
{
    Tables &t = tables();
    std::lock_guard lock(t.mutex);
    if (!text || !t.instances.count(instance))
        return 0;
    const HSZ h = newId(t);
    t.strings[h] = text;
    return h;
}

BOOL DdeFreeStringHandle(DWORD, HSZ string)
{
    Tables &t = tables();
    std::lock_guard lock(t.mutex);
    return t.strings.erase(string) ? TRUE : FALSE;
}

HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, const CONVCONTEXT *)
{
    if (!callbackOf(instance))
        return 0;
    bool haveService = false, haveTopic = false;
    const std::string serviceName = stringOf(service, &haveService);
    const std::string topicName = stringOf(topic, &haveTopic);
    const std::string path = DdeServicePath(serviceName);
    if (!haveService || !haveTopic || path.empty() || !folderIsPrivate(DdeServiceFolder()))
        return 0;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int r;
    do
        r = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    while (r < 0 && errno == EINTR);
    if (r < 0) {
        ::close(fd);
        return 0;
    }
    // Stays out of the table until the handshake succeeds, so a failure only has to close the
    // socket and let the record go.
    auto c = std::make_shared<Conversation>();
    c->instance = instance;
    c->fd = fd;
    c->topic = topicName;
    dde_frame::Frame hello;
    hello.kind = dde_frame::Connect;
    hello.item = topicName;
    dde_frame::Frame ack;
    bool timedOut = false;
    // The acknowledgement must carry flags 1; any other value counts as a refusal.
    if (!sendAll(fd, dde_frame::Encode(hello)) ||
        !waitFor(c, dde_frame::ConnectAck, 0, kConnectTimeoutMs, &ack, &timedOut) || ack.flags != 1) {
        closeConversation(*c);
        return 0;
    }
    {
        Tables &t = tables();
        std::lock_guard lock(t.mutex);
        c->id = newId(t);
        t.conversations[c->id] = c;
    }
    // Without a Qt application there is no notifier: requests still work, since waitFor polls the
    // socket itself, but no advise data reaches the callback.
    if (QCoreApplication::instance()) {
        auto *notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read);
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            notifier->moveToThread(QThread::currentThread());
        const HCONV id = c->id;
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [id] { drain(id); });
        c->notifier = notifier;
        // Frames that came with the acknowledgement.
        if (c->used)
            scheduleDrain(c);
    }
    return c->id;
}

BOOL DdeDisconnect(HCONV conversation)
{
    std::shared_ptr<Conversation> c;
    {
        Tables &t = tables();
        std::lock_guard lock(t.mutex);
        const auto it = t.conversations.find(conversation);
        if (it == t.conversations.end())
            return FALSE;
        c = it->second;
        // Out of the table first, so drains already scheduled find nothing and the callback gets
        // no XTYP_DISCONNECT for a conversation its own side ended.
        t.conversations.erase(it);
    }
    closeConversation(*c);
    if (c->notifier)
        c->notifier->deleteLater();
    return TRUE;
}

bool DdeConversationTopic(HCONV conversation, std::string *topic)
{
    const std::shared_ptr<Conversation> c = conversationOf(conversation);
    if (!c || !c->alive)
        return false;
    if (topic)
        *topic = c->topic;
    return true;
}

HDDEDATA DdeClientTransaction(const BYTE *, DWORD, HCONV conversation, HSZ item, UINT format, UINT type,
                              DWORD timeout, DWORD *result)
{
    // Set up front so that every failing return below leaves this value behind.
    if (result)
        *result = DDE_FNOTPROCESSED;
    const std::shared_ptr<Conversation> c = conversationOf(conversation);
    if (!c)
        return 0;
    bool haveItem = false;
    const std::string itemText = stringOf(item, &haveItem);
    if (!haveItem)
        return 0;
    if (!c->alive)
        return 0;
    dde_frame::Frame f;
    f.id = c->nextTransaction++;
    f.format = format;
    f.item = itemText;
    // Strips the modifier flags, so that XTYP_ADVSTART with XTYPF_NODATA still compares equal to
    // XTYP_ADVSTART.
    const UINT base = type & ~(XTYPF_NODATA | XTYPF_ACKREQ | XTYPF_NOBLOCK);
    if (base == XTYP_REQUEST && timeout != TIMEOUT_ASYNC) {
        f.kind = dde_frame::Request;
        dde_frame::Frame answer;
        bool timedOut = false;
        // The timeout is capped at the largest int, as a bigger DWORD would turn negative in the
        // conversion.
        if (!sendAll(c->fd, dde_frame::Encode(f)) ||
            !waitFor(c, dde_frame::Data, f.id, int(std::min<DWORD>(timeout, 0x7FFFFFFF)), &answer,
                     &timedOut)) {
            // After a time-out the conversation remains usable; a failed send or a lost stream
            // closes it, and the scheduled drain tells the callback.
            if (!timedOut) {
                closeConversation(*c);
                scheduleDrain(c);
            }
            return 0;
        }
        if (answer.flags != 1)
            return 0;
        if (result)
            *result = DDE_FACK;
        // The caller owns this handle and gives it back with DdeFreeDataHandle.
        return newData(std::move(answer.data));
    }
    if (base == XTYP_ADVSTART && timeout == TIMEOUT_ASYNC) {
        f.kind = dde_frame::AdviseStart;
        f.flags = (type & XTYPF_NODATA) ? 1 : 0;
        if (!sendAll(c->fd, dde_frame::Encode(f))) {
            closeConversation(*c);
            scheduleDrain(c);
            return 0;
        }
        // Returns without waiting for an acknowledgement; the result is the transaction id.
        if (result)
            *result = f.id;
        // Only a sign of success, not a data handle: number 1 went to the first instance, so it
        // names no entry in the data table.
        return HDDEDATA(1);
    }
    return 0;
}

// The pointer leads into the table's own string and outlives the lock. Adding or removing other
// entries does not move a map's elements, so it holds until this handle is freed.
BYTE *DdeAccessData(HDDEDATA data, DWORD *size)
{
    Tables &t = tables();
    std::lock_guard lock(t.mutex);
    const auto it = t.data.find(data);
    if (it == t.data.end())
        return nullptr;
    if (size)
        *size = DWORD(it->second.size());
    return reinterpret_cast<BYTE *>(it->second.data());
}

// Only checks that the handle exists; accesses are not counted, and the pointer ends with
// DdeFreeDataHandle, not here.
BOOL DdeUnaccessData(HDDEDATA data)
{
    Tables &t = tables();
    std::lock_guard lock(t.mutex);
    return t.data.count(data) ? TRUE : FALSE;
}

BOOL DdeFreeDataHandle(HDDEDATA data)
{
    Tables &t = tables();
    std::lock_guard lock(t.mutex);
    return t.data.erase(data) ? TRUE : FALSE;
}
