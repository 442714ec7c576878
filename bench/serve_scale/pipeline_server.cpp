// The scale benchmark's baseline: GStreamer's RTSP server with one
// "filesrc ! avidemux ! rtpjpegpay" pipeline per client, serving one AVI
// file at /stream. Prints the port it listens on, then serves until killed.
// MTU, when given, is the payloader's packet size (GStreamer's 1,400 unless
// told), to compare like with like against a server that sends larger
// packets over TCP.
//
//   pipeline-server FILE [PORT [MTU]]
#include <gst/rtsp-server/rtsp-server.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pipeline-server FILE [PORT [MTU]]\n");
        return 2;
    }
    gst_init(nullptr, nullptr);
    GstRTSPServer* server = gst_rtsp_server_new();
    gst_rtsp_server_set_address(server, "127.0.0.1");
    gst_rtsp_server_set_service(server, argc > 2 ? argv[2] : "0");
    // As zevr-serve: a backlog that takes every client connecting at once.
    gst_rtsp_server_set_backlog(server, 1024);
    GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
    gchar* location = g_strescape(argv[1], nullptr);
    const std::string mtu = argc > 3 ? std::string(" mtu=") + std::to_string(std::atoi(argv[3])) : "";
    const std::string launch = std::string("( filesrc location=\"") + location +
                               "\" ! avidemux ! rtpjpegpay name=pay0 pt=26" + mtu + " )";
    g_free(location);
    gst_rtsp_media_factory_set_launch(factory, launch.c_str());
    gst_rtsp_media_factory_set_shared(factory, FALSE);
    GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(server);
    gst_rtsp_mount_points_add_factory(mounts, "/stream", factory);
    g_object_unref(mounts);
    if (gst_rtsp_server_attach(server, nullptr) == 0) {
        std::fprintf(stderr, "pipeline-server: cannot listen\n");
        return 1;
    }
    std::printf("port %d\n", gst_rtsp_server_get_bound_port(server));
    std::fflush(stdout);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}
