/*
 * Subclasses the RTSP server's thread pool so that media beyond the first few run on threads
 * already made. Requests for other thread types go straight to the parent class; media requests
 * take the mutex, make a new thread until the limit is reached, and then rotate through the stored
 * ones. The pool holds a use of each stored thread until its finalizer gives them back.
 */
#include "media_threads.h"

#include <mutex>
#include <vector>

namespace {

struct SharedThreads {
    std::mutex mutex;
    std::vector<GstRTSPThread*> threads;  // each with a use of the pool's own
    std::size_t next = 0;
    std::size_t limit = 1;
};

}  // namespace

// GObject's casts need the parent to stay the first member.
struct ZevrThreadPool {
    GstRTSPThreadPool parent;
    SharedThreads* shared;
};
struct ZevrThreadPoolClass {
    GstRTSPThreadPoolClass parent_class;
};
G_DEFINE_TYPE(ZevrThreadPool, zevr_thread_pool, GST_TYPE_RTSP_THREAD_POOL)

static GstRTSPThread* zevr_thread_pool_get_thread(GstRTSPThreadPool* pool, GstRTSPThreadType type,
                                                  GstRTSPContext* context) {
    GstRTSPThreadPoolClass* base = GST_RTSP_THREAD_POOL_CLASS(zevr_thread_pool_parent_class);
    if (type != GST_RTSP_THREAD_TYPE_MEDIA) {
        return base->get_thread(pool, type, context);
    }
    SharedThreads& shared = *reinterpret_cast<ZevrThreadPool*>(pool)->shared;
    std::lock_guard lock(shared.mutex);
    if (shared.threads.size() < shared.limit) {
        GstRTSPThread* made = base->get_thread(pool, type, context);
        if (made == nullptr) {
            return nullptr;
        }
        // The pool's own use keeps the thread's loop running while no
        // media uses it; a media's use ends with gst_rtsp_thread_stop.
        if (gst_rtsp_thread_reuse(made)) {
            shared.threads.push_back(made);
        }
        return made;
    }
    // With a limit of 2, the first two media make threads, the third gets threads[0], the fourth
    // threads[1] and the fifth threads[0].
    GstRTSPThread* thread = shared.threads[shared.next++ % shared.threads.size()];
    // Always true: the pool's own use is never given back while it lives.
    return gst_rtsp_thread_reuse(thread) ? thread : base->get_thread(pool, type, context);
}

static void zevr_thread_pool_finalize(GObject* object) {
    SharedThreads* shared = reinterpret_cast<ZevrThreadPool*>(object)->shared;
    for (GstRTSPThread* thread : shared->threads) {
        gst_rtsp_thread_stop(thread);
    }
    delete shared;
    G_OBJECT_CLASS(zevr_thread_pool_parent_class)->finalize(object);
}

static void zevr_thread_pool_class_init(ZevrThreadPoolClass* klass) {
    GST_RTSP_THREAD_POOL_CLASS(klass)->get_thread = zevr_thread_pool_get_thread;
    G_OBJECT_CLASS(klass)->finalize = zevr_thread_pool_finalize;
}

static void zevr_thread_pool_init(ZevrThreadPool* pool) {
    // GObject zero-fills the instance but runs no C++ constructors, so the mutex and vector need
    // an object made with new.
    pool->shared = new SharedThreads;
}

namespace zevr::serve {

GstRTSPThreadPool* newSharedMediaThreadPool(unsigned mediaThreads) {
    auto* pool = static_cast<ZevrThreadPool*>(g_object_new(zevr_thread_pool_get_type(), nullptr));
    // A limit of 0 would skip thread making and leave get_thread taking a remainder by an empty
    // list's size.
    pool->shared->limit = mediaThreads > 0 ? mediaThreads : 1;
    return GST_RTSP_THREAD_POOL(pool);
}

}  // namespace zevr::serve
