// The RTSP server's thread pool with a few threads shared by every media.
// GStreamer's own pool starts a thread with a main loop for each media, only
// to watch its pipeline's bus, which says something a few times in a
// session: a thousand clients would keep a thousand such threads. Here the
// media take turns on a fixed few; client connections are served as the
// server's pool serves them.
#pragma once

#include <gst/rtsp-server/rtsp-server.h>

namespace zevr::serve {

// A pool whose media share `mediaThreads` threads (at least one).
GstRTSPThreadPool* newSharedMediaThreadPool(unsigned mediaThreads);

}  // namespace zevr::serve
