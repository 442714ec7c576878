"""A gst-launch pipeline with an rtspsrc, run so that only the server's RTCP
BYE ends its stream. rtspsrc tells its jitterbuffer where the stream stops
(npt-stop, from the PLAY reply's Range); the jitterbuffer then arms a timer
for the estimated end, and when the BYE's end-of-stream meets that timer
while the last packets are still queued, GStreamer 1.22 loses the wake-up
and the pipeline never ends. Without npt-stop there is no such timer.

Prints each error the pipeline reported, as gst-launch does, and exits 1
if there was one.

    rtspsrc_run.py ELEMENT-OR-PROPERTY ... (as gst-launch-1.0 takes them)
"""

import sys

import gi

gi.require_version("Gst", "1.0")
from gi.repository import GLib, Gst  # noqa: E402

STOP_FIELDS = ("npt-start", "npt-stop")


def without_stop(pad, info):
    """Caps events reach the jitterbuffer without the stream's stop."""
    event = info.get_event()
    if event.type != Gst.EventType.CAPS:
        return Gst.PadProbeReturn.OK
    structure = event.parse_caps().get_structure(0)
    if not any(structure.has_field(name) for name in STOP_FIELDS):
        return Gst.PadProbeReturn.OK
    stripped = structure.copy()
    for name in STOP_FIELDS:
        stripped.remove_field(name)
    pad.send_event(Gst.Event.new_caps(Gst.Caps.from_string(stripped.to_string())))
    return Gst.PadProbeReturn.DROP


def error_text(message):
    error, debug = message.parse_error()
    return "ERROR: from element %s: %s\nAdditional debug info:\n%s" % (message.src.get_path_string(), error.message,
                                                                      debug)


def main():
    Gst.init(None)
    pipeline = Gst.parse_launchv(sys.argv[1:])

    def new_jitterbuffer(manager, jitterbuffer, session, ssrc):
        jitterbuffer.get_static_pad("sink").add_probe(Gst.PadProbeType.EVENT_DOWNSTREAM, without_stop)

    pipeline.get_by_name("rtspsrc0").connect(
        "new-manager", lambda source, manager: manager.connect("new-jitterbuffer", new_jitterbuffer))
    loop = GLib.MainLoop()
    errors = []

    def on_message(bus, message):
        if message.type == Gst.MessageType.EOS:
            loop.quit()
        elif message.type == Gst.MessageType.ERROR:
            errors.append(error_text(message))
            loop.quit()

    bus = pipeline.get_bus()
    bus.add_signal_watch()
    bus.connect("message", on_message)
    pipeline.set_state(Gst.State.PLAYING)
    loop.run()
    pipeline.set_state(Gst.State.NULL)
    # What it reported while shutting down counts too.
    while True:
        message = bus.pop_filtered(Gst.MessageType.ERROR)
        if message is None:
            break
        errors.append(error_text(message))
    bus.remove_signal_watch()
    for text in errors:
        print(text)
    sys.exit(1 if errors else 0)


if __name__ == "__main__":
    main()
