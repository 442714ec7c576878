#include "rtsp_service.h"

#include <glib-unix.h>
#include <gst/app/gstappsrc.h>
#include <gst/rtsp-server/rtsp-server.h>

#include <malloc.h>
#include <signal.h>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "frame_source.h"
#include "media_threads.h"
#include "prepared_recording.h"
#include "recording_session.h"
#include "request_path.h"
#include "session_record.h"

namespace zevr::serve {

// What the server keeps about one client connection.
struct ClientState {
    std::string address;
    std::mutex mutex;
    // The recording its DESCRIBE prepared, for the media made next.
    std::string pendingUrl;
    std::optional<PreparedRecording> pending;
    std::vector<std::weak_ptr<SessionRecord>> sessions;
    // The duration of each recording it has a media for, by URL path.
    std::vector<std::pair<std::string, std::uint32_t>> durations;

    void noteAll(const std::string& how) {
        std::lock_guard lock(mutex);
        for (const auto& weak : sessions) {
            if (auto record = weak.lock()) {
                record->noteEnding(how);
            }
        }
    }
};

struct RtspService::State {
    State(RMACreateInstanceFunction entryPoint, FolderGuard served, SessionLog& serverLog)
        : entry(entryPoint), folder(std::move(served)), log(serverLog) {}

    RMACreateInstanceFunction entry = nullptr;
    FolderGuard folder;
    SessionLog& log;
    GstRTSPServer* server = nullptr;
    GstRTSPMountPoints* mounts = nullptr;
    GstRTSPMediaFactory* factory = nullptr;
    std::mutex mountMutex;
    std::set<std::string> mounted;
    guint attached = 0;
    guint cleanup = 0;
    unsigned sessionTimeout = 60;
    // What cleanupSessions saw of the sessions ended, and the trims it owes.
    std::size_t endedAtTrim = 0;
    int trims = 0;
};

}  // namespace zevr::serve

using zevr::serve::ClientState;
using ServiceState = zevr::serve::RtspService::State;

// The media factory for every path: makes each client's pipeline, appsrc
// and payloader, around the component its request prepared.
struct ZevrMediaFactory {
    GstRTSPMediaFactory parent;
    ServiceState* state;
};
struct ZevrMediaFactoryClass {
    GstRTSPMediaFactoryClass parent_class;
};
G_DEFINE_TYPE(ZevrMediaFactory, zevr_media_factory, GST_TYPE_RTSP_MEDIA_FACTORY)

namespace zevr::serve {

namespace {

constexpr const char* kClientKey = "zevr-serve-client";
constexpr std::size_t kMaxMounts = 4096;
constexpr unsigned kMediaThreads = 4;
// The RTP packet size for a client over TCP. Interleaved packets need not
// fit a network's MTU: larger ones mean fewer packets to count, lock, send
// and free for every frame (a 20 KB JPEG frame in 3 packets, not 15).
// 8,192 bytes is what ffmpeg's RTP reader takes in one packet. UDP clients
// keep GStreamer's 1,400.
constexpr guint kInterleavedMtu = 8192;

ClientState* clientState(GstRTSPClient* client) {
    return static_cast<ClientState*>(g_object_get_data(G_OBJECT(client), kClientKey));
}

std::string clientAddress(GstRTSPClient* client) {
    GstRTSPConnection* connection = gst_rtsp_client_get_connection(client);
    if (connection == nullptr) {
        return "unknown";
    }
    std::string address = gst_rtsp_connection_get_ip(connection);
    GSocket* socket = gst_rtsp_connection_get_read_socket(connection);
    if (socket != nullptr) {
        if (GSocketAddress* remote = g_socket_get_remote_address(socket, nullptr); remote != nullptr) {
            if (G_IS_INET_SOCKET_ADDRESS(remote)) {
                const guint16 port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(remote));
                address = (address.find(':') != std::string::npos ? "[" + address + "]" : address) + ":" +
                          std::to_string(port);
            }
            g_object_unref(remote);
        }
    }
    return address;
}

void logRefusal(ServiceState& state, const std::string& client, const std::string& url,
                const Refusal& refusal) {
    state.log.line("refused " + client + " " + url + ": " + std::to_string(refusal.status) + ", " +
                   refusal.reason);
}

GstRTSPStatusCode preDescribe(GstRTSPClient* client, GstRTSPContext* context, gpointer data) {
    auto& state = *static_cast<ServiceState*>(data);
    ClientState* own = clientState(client);
    if (own == nullptr || context->uri == nullptr) {
        return GST_RTSP_STS_INTERNAL_SERVER_ERROR;
    }
    const std::string url = context->uri->abspath != nullptr ? context->uri->abspath : "";
    Preparation prepared = prepareRecording(state.entry, state.folder, url);
    if (auto* refusal = std::get_if<Refusal>(&prepared)) {
        logRefusal(state, own->address, url, *refusal);
        return static_cast<GstRTSPStatusCode>(refusal->status);
    }
    // The factory at this recording's path as the client spells it, for the
    // media made next and the SETUP after it. Only paths of recordings
    // inside the folder get one.
    {
        const std::string& mount = url;
        std::lock_guard mountLock(state.mountMutex);
        // Escapes spell one name in endless ways: the mounts are bounded,
        // and start afresh when full (a SETUP caught in between is refused).
        if (state.mounted.size() >= kMaxMounts && state.mounted.count(mount) == 0) {
            for (const std::string& old : state.mounted) {
                gst_rtsp_mount_points_remove_factory(state.mounts, old.c_str());
            }
            state.mounted.clear();
        }
        if (state.mounted.insert(mount).second) {
            g_object_ref(state.factory);
            gst_rtsp_mount_points_add_factory(state.mounts, mount.c_str(), state.factory);
        }
    }
    std::lock_guard lock(own->mutex);
    own->pendingUrl = url;
    own->pending = std::move(std::get<PreparedRecording>(prepared));
    return GST_RTSP_STS_OK;
}

std::optional<std::uint32_t> durationFor(ClientState& own, const std::string& url) {
    std::lock_guard lock(own.mutex);
    for (const auto& [path, duration] : own.durations) {
        if (url.compare(0, path.size(), path) == 0) {
            return duration;
        }
    }
    return std::nullopt;
}

// Streams that go to a client over its TCP connection send larger packets.
void widenInterleavedPackets(GstRTSPSessionMedia* media) {
    GPtrArray* transports = media != nullptr ? gst_rtsp_session_media_get_transports(media) : nullptr;
    if (transports == nullptr) {
        return;
    }
    for (guint i = 0; i < transports->len; ++i) {
        auto* transport = static_cast<GstRTSPStreamTransport*>(g_ptr_array_index(transports, i));
        const GstRTSPTransport* spec = gst_rtsp_stream_transport_get_transport(transport);
        if (spec != nullptr && spec->lower_transport == GST_RTSP_LOWER_TRANS_TCP) {
            gst_rtsp_stream_set_mtu(gst_rtsp_stream_transport_get_stream(transport), kInterleavedMtu);
        }
    }
    g_ptr_array_unref(transports);
}

// A Range that starts at or past the end of the recording is refused
// before the media seeks.
GstRTSPStatusCode prePlay(GstRTSPClient* client, GstRTSPContext* context, gpointer) {
    widenInterleavedPackets(context->sessmedia);
    ClientState* own = clientState(client);
    gchar* header = nullptr;
    if (own == nullptr || context->uri == nullptr ||
        gst_rtsp_message_get_header(context->request, GST_RTSP_HDR_RANGE, &header, 0) != GST_RTSP_OK) {
        return GST_RTSP_STS_OK;
    }
    GstRTSPTimeRange* range = nullptr;
    if (gst_rtsp_range_parse(header, &range) != GST_RTSP_OK) {
        return GST_RTSP_STS_OK;
    }
    GstRTSPStatusCode status = GST_RTSP_STS_OK;
    const std::optional<std::uint32_t> duration =
        durationFor(*own, context->uri->abspath != nullptr ? context->uri->abspath : "");
    if (duration && range->unit == GST_RTSP_RANGE_NPT && range->min.type == GST_RTSP_TIME_SECONDS &&
        range->min.seconds * 1000.0 >= static_cast<double>(*duration)) {
        status = GST_RTSP_STS_INVALID_RANGE;
    }
    gst_rtsp_range_free(range);
    return status;
}

GstRTSPStatusCode preTeardown(GstRTSPClient* client, GstRTSPContext*, gpointer) {
    if (ClientState* own = clientState(client)) {
        own->noteAll("TEARDOWN");
    }
    return GST_RTSP_STS_OK;
}

void clientClosed(GstRTSPClient* client, gpointer) {
    if (ClientState* own = clientState(client)) {
        own->noteAll("a dropped connection");
    }
}

void newSession(GstRTSPClient*, GstRTSPSession* session, gpointer data) {
    const auto& state = *static_cast<ServiceState*>(data);
    gst_rtsp_session_set_timeout(session, state.sessionTimeout);
}

void clientConnected(GstRTSPServer*, GstRTSPClient* client, gpointer data) {
    auto* own = new ClientState;
    own->address = clientAddress(client);
    g_object_set_data_full(G_OBJECT(client), kClientKey, own,
                           [](gpointer p) { delete static_cast<ClientState*>(p); });
    g_signal_connect(client, "pre-describe-request", G_CALLBACK(preDescribe), data);
    g_signal_connect(client, "pre-play-request", G_CALLBACK(prePlay), data);
    g_signal_connect(client, "pre-teardown-request", G_CALLBACK(preTeardown), data);
    g_signal_connect(client, "closed", G_CALLBACK(clientClosed), data);
    g_signal_connect(client, "new-session", G_CALLBACK(newSession), data);
}

GstElement* makePipeline(ServiceState& state, const GstRTSPUrl* url) {
    GstRTSPContext* context = gst_rtsp_context_get_current();
    ClientState* own =
        context != nullptr && context->client != nullptr ? clientState(context->client) : nullptr;
    const std::string path = url != nullptr && url->abspath != nullptr ? url->abspath : "";
    std::optional<PreparedRecording> prepared;
    if (own != nullptr) {
        std::lock_guard lock(own->mutex);
        if (own->pending && own->pendingUrl == path) {
            prepared = std::move(own->pending);
        }
        own->pending.reset();
    }
    const std::string address = own != nullptr ? own->address : "unknown";
    if (!prepared) {
        // A SETUP without a DESCRIBE before it.
        Preparation made = prepareRecording(state.entry, state.folder, path);
        if (auto* refusal = std::get_if<Refusal>(&made)) {
            logRefusal(state, address, path, *refusal);
            return nullptr;
        }
        prepared = std::move(std::get<PreparedRecording>(made));
    }

    GstElement* bin = gst_bin_new(nullptr);
    GstElement* appsrc = gst_element_factory_make("appsrc", "src");
    GstElement* payloader = gst_element_factory_make(prepared->payload.payloader, "pay0");
    if (appsrc == nullptr || payloader == nullptr) {
        state.log.line(std::string("missing GStreamer element ") +
                       (appsrc == nullptr ? "appsrc" : prepared->payload.payloader));
        gst_object_unref(bin);
        if (appsrc != nullptr) {
            gst_object_unref(appsrc);
        }
        if (payloader != nullptr) {
            gst_object_unref(payloader);
        }
        return nullptr;
    }
    g_object_set(payloader, "pt", prepared->payload.payloadType, nullptr);
    if (prepared->payload.codec != render::Codec::Mjpeg) {
        // Parameter sets with every key frame, so that a client that joins
        // after a seek can decode.
        g_object_set(payloader, "config-interval", -1, nullptr);
    }
    gst_bin_add_many(GST_BIN(bin), appsrc, payloader, nullptr);
    gst_element_link(appsrc, payloader);

    auto record = std::make_shared<SessionRecord>(address, prepared->path);
    if (own != nullptr) {
        std::lock_guard lock(own->mutex);
        std::erase_if(own->sessions, [](const std::weak_ptr<SessionRecord>& weak) { return weak.expired(); });
        own->sessions.push_back(record);
        own->durations.emplace_back(path, prepared->session->info().duration);
    }
    FrameSource::attach(GST_APP_SRC(appsrc),
                        std::make_unique<FrameSource>(std::move(*prepared), std::move(record), state.log));
    return bin;
}

// A session that the pool drops while it is expired timed out: its
// client went without a word (UDP) or stopped answering.
GstRTSPFilterResult noteTimeout(GstRTSPSession*, GstRTSPSessionMedia* media, gpointer) {
    GstRTSPMedia* own = gst_rtsp_session_media_get_media(media);
    GstElement* bin = own != nullptr ? gst_rtsp_media_get_element(own) : nullptr;
    if (bin != nullptr) {
        if (GstElement* source = gst_bin_get_by_name(GST_BIN(bin), "src"); source != nullptr) {
            if (auto* record = static_cast<SessionRecord*>(g_object_get_data(G_OBJECT(source), kRecordKey))) {
                record->noteEnding("the session timing out");
            }
            gst_object_unref(source);
        }
        gst_object_unref(bin);
    }
    return GST_RTSP_FILTER_KEEP;
}

void sessionRemoved(GstRTSPSessionPool*, GstRTSPSession* session, gpointer) {
    if (gst_rtsp_session_is_expired_usec(session, g_get_monotonic_time())) {
        gst_rtsp_session_filter(session, noteTimeout, nullptr);
    }
}

// When a client's connection closes, its media leave its sessions (they stop
// on disconnect), and what is left is a session with nothing in it, which
// the pool would keep until its timeout. Kept by the thousand, those small
// objects hold on to the pages they lie in long after everything else of
// their sessions went. An empty session goes once a turn has found it
// empty and nobody has touched it since: a client that comes back sets up
// anew all the same. Two turns, so that a session that a SETUP has only
// just made, and not yet given its media, stays.
constexpr const char* kEmptyKey = "zevr-serve-empty";

GstRTSPFilterResult dropAbandoned(GstRTSPSessionPool*, GstRTSPSession* session, gpointer data) {
    GList* media = gst_rtsp_session_filter(session, nullptr, nullptr);
    const bool empty = media == nullptr;
    g_list_free_full(media, g_object_unref);
    if (!empty) {
        g_object_set_data(G_OBJECT(session), kEmptyKey, nullptr);
        return GST_RTSP_FILTER_KEEP;
    }
    // The time the session has left goes down as it idles and back up when
    // a request touches it; kept one up, so that zero means never seen.
    const gint left = gst_rtsp_session_next_timeout_usec(session, g_get_monotonic_time());
    const gint seen = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(session), kEmptyKey));
    if (seen != 0 && left < seen - 1) {
        ++*static_cast<std::size_t*>(data);
        return GST_RTSP_FILTER_REMOVE;
    }
    g_object_set_data(G_OBJECT(session), kEmptyKey, GINT_TO_POINTER(left + 1));
    return GST_RTSP_FILTER_KEEP;
}

gboolean cleanupSessions(gpointer data) {
    auto& state = *static_cast<ServiceState*>(data);
    GstRTSPSessionPool* pool = gst_rtsp_server_get_session_pool(state.server);
    std::size_t abandoned = 0;
    g_list_free(gst_rtsp_session_pool_filter(pool, dropAbandoned, &abandoned));
    gst_rtsp_session_pool_cleanup(pool);
    g_object_unref(pool);
    // Sessions' threads took memory from arenas of their own, and a
    // session's pipeline is freed after its source: once sessions have
    // ended or gone from the pool, on this turn and the next, the free
    // memory goes back to the system, so that a server that has seen
    // thousands of sessions does not keep their peak. Once per turn, not
    // once per session: each trim walks every arena.
    const std::size_t ended = FrameSource::ended();
    if (ended != state.endedAtTrim || abandoned > 0) {
        state.endedAtTrim = ended;
        state.trims = 2;
    }
    if (state.trims > 0) {
        --state.trims;
        malloc_trim(0);
    }
    return G_SOURCE_CONTINUE;
}

// Kept until run() removes it, so that a second signal finds it too.
gboolean quit(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_CONTINUE;
}

// Stops a session's media before its client goes: a client closed while its
// stream still sends would be sent to after its channels are gone. The
// session's transports go first, as at a TEARDOWN, and the media is
// unprepared once none is left: unprepared with a transport still on it,
// its stream could not leave the pipeline and kept elements playing.
GstRTSPFilterResult stopMedia(GstRTSPSession*, GstRTSPSessionMedia* media, gpointer) {
    gst_rtsp_session_media_set_state(media, GST_STATE_NULL);
    return GST_RTSP_FILTER_KEEP;
}

GstRTSPFilterResult stopSessionMedia(GstRTSPSessionPool*, GstRTSPSession* session, gpointer) {
    gst_rtsp_session_filter(session, stopMedia, nullptr);
    return GST_RTSP_FILTER_KEEP;
}

GstRTSPFilterResult noteStopping(GstRTSPServer*, GstRTSPClient* client, gpointer) {
    if (ClientState* own = clientState(client)) {
        own->noteAll("the server stopping");
    }
    return GST_RTSP_FILTER_KEEP;
}

GstRTSPFilterResult closeClient(GstRTSPServer*, GstRTSPClient*, gpointer) {
    return GST_RTSP_FILTER_REMOVE;
}

GstRTSPFilterResult dropSession(GstRTSPSessionPool*, GstRTSPSession*, gpointer) {
    return GST_RTSP_FILTER_REMOVE;
}

}  // namespace

}  // namespace zevr::serve

static GstElement* zevr_media_factory_create_element(GstRTSPMediaFactory* factory, const GstRTSPUrl* url) {
    auto* own = reinterpret_cast<ZevrMediaFactory*>(factory);
    return zevr::serve::makePipeline(*own->state, url);
}

static void zevr_media_factory_class_init(ZevrMediaFactoryClass* klass) {
    GST_RTSP_MEDIA_FACTORY_CLASS(klass)->create_element = zevr_media_factory_create_element;
}

static void zevr_media_factory_init(ZevrMediaFactory* factory) {
    factory->state = nullptr;
}

namespace zevr::serve {

RtspService::RtspService(RMACreateInstanceFunction entry, FolderGuard folder, SessionLog& log)
    : state_(std::make_unique<State>(entry, std::move(folder), log)) {}

RtspService::~RtspService() {
    if (state_->cleanup != 0) {
        g_source_remove(state_->cleanup);
    }
    if (state_->attached != 0) {
        g_source_remove(state_->attached);
    }
    if (state_->server != nullptr) {
        g_object_unref(state_->server);
    }
    if (state_->mounts != nullptr) {
        g_object_unref(state_->mounts);
    }
    if (state_->factory != nullptr) {
        g_object_unref(state_->factory);
    }
}

bool RtspService::listen(const ServiceOptions& options, std::string& error) {
    GstRTSPServer* server = gst_rtsp_server_new();
    state_->server = server;
    state_->sessionTimeout = options.sessionTimeout;
    gst_rtsp_server_set_address(server, options.address.c_str());
    const std::string service = std::to_string(options.port);
    gst_rtsp_server_set_service(server, service.c_str());
    // Many clients may connect at once; the default backlog of 5 refuses them.
    gst_rtsp_server_set_backlog(server, 1024);
    // The media's bus watches on a few threads, not one thread each.
    GstRTSPThreadPool* threads = newSharedMediaThreadPool(kMediaThreads);
    gst_rtsp_server_set_thread_pool(server, threads);
    g_object_unref(threads);

    auto* factory = static_cast<ZevrMediaFactory*>(g_object_new(zevr_media_factory_get_type(), nullptr));
    factory->state = state_.get();
    GstRTSPMediaFactory* base = GST_RTSP_MEDIA_FACTORY(factory);
    gst_rtsp_media_factory_set_shared(base, FALSE);
    gst_rtsp_media_factory_set_stop_on_disconnect(base, TRUE);
    // Every path is a recording under the folder: the factory sits at the root.
    // A DESCRIBE finds only a factory mounted at its exact path, so each
    // path that a DESCRIBE has found a recording at gets a mount of it.
    state_->mounts = gst_rtsp_server_get_mount_points(server);
    state_->factory = base;

    g_signal_connect(server, "client-connected", G_CALLBACK(clientConnected), state_.get());

    GError* failure = nullptr;
    GSource* source = gst_rtsp_server_create_source(server, nullptr, &failure);
    if (source == nullptr) {
        error = failure != nullptr ? failure->message : "cannot listen";
        if (failure != nullptr) {
            g_error_free(failure);
        }
        return false;
    }
    state_->attached = g_source_attach(source, nullptr);
    g_source_unref(source);
    // Sessions of clients that vanished without a word (UDP) time out here.
    GstRTSPSessionPool* pool = gst_rtsp_server_get_session_pool(server);
    g_signal_connect(pool, "session-removed", G_CALLBACK(sessionRemoved), nullptr);
    g_object_unref(pool);
    state_->cleanup = g_timeout_add_seconds(2, cleanupSessions, state_.get());
    return true;
}

int RtspService::boundPort() const {
    return gst_rtsp_server_get_bound_port(state_->server);
}

void RtspService::run() {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    const guint term = g_unix_signal_add(SIGTERM, quit, loop);
    const guint interrupt = g_unix_signal_add(SIGINT, quit, loop);
    g_main_loop_run(loop);
    g_source_remove(term);
    g_source_remove(interrupt);

    // Every stream stops, then every client goes, and with it every session
    // and its media.
    GstRTSPSessionPool* pool = gst_rtsp_server_get_session_pool(state_->server);
    gst_rtsp_server_client_filter(state_->server, noteStopping, nullptr);
    gst_rtsp_session_pool_filter(pool, stopSessionMedia, nullptr);
    gst_rtsp_server_client_filter(state_->server, closeClient, nullptr);
    gst_rtsp_session_pool_filter(pool, dropSession, nullptr);
    g_object_unref(pool);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    GMainContext* context = g_main_context_default();
    while (RecordingSession::alive() > 0 && std::chrono::steady_clock::now() < deadline) {
        while (g_main_context_iteration(context, FALSE)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    g_main_loop_unref(loop);
}

}  // namespace zevr::serve
