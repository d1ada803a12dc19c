#!/usr/bin/python3
"""Drives the real program as an assistive tool does, through the accessibility tree only.

Started by CTest inside its own D-Bus session (dbus-run-session), it starts a virtual X
server of its own with a window manager, the accessibility bus and the program, then encodes a small sequence
and decodes the stream with future frame prediction, pressing buttons, choosing menu items
and list entries and typing into fields through AT-SPI, as a screen reader user would. It
reads every result from the tree: the log lines, the message boxes.

Usage: AccessibleDesktopRun.py PATH_TO_TAVELIN
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import Atspi, GLib

# Long enough for a slow build (sanitisers) to start and run each step; each wait ends as
# soon as what it waits for is there.
PATIENCE_SECONDS = 45
WIDTH, HEIGHT, PICTURES = 176, 144, 12


class Failure(Exception):
    pass


def start_x_server(workdir):
    """A virtual screen on the first free display, which the server picks itself."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=open(os.path.join(workdir, "xvfb.log"), "w"))
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        display = pipe.readline().strip()
    if not display:
        raise Failure("Xvfb did not start")
    return server, ":" + display


def write_sequence(path):
    """Frames of a bright square moving over a gradient, so the codec has motion to code."""
    with open(path, "wb") as out:
        for k in range(PICTURES):
            luma = bytearray((16 + (x + y) // 2) % 236 for y in range(HEIGHT) for x in range(WIDTH))
            for y in range(40, 72):
                for x in range(30 + 4 * k, 62 + 4 * k):
                    luma[y * WIDTH + x] = 220
            out.write(bytes(luma))
            out.write(bytes([128]) * (WIDTH * HEIGHT // 2))


def write_profile(path, reference):
    """Decoder options a user would have set in earlier sessions: prediction one picture
    ahead, measured against the sequence."""
    sections = {
        "XVID Advance Opt": {
            "FRAME PREDICTION MODE": 1,
            "FRAMES TO PREDICT AHEAD": 1,
            "DEC AVE STAT": 1,
            "ORIGINAL SEQ PATH": reference,
        },
    }
    with open(path, "w") as out:
        json.dump({"format": "Tavelin profile 1", "sections": sections}, out)


def describe(root, depth=0, limit=[400]):
    """The tree under root as indented lines, for the reader of a failure."""
    lines = []
    try:
        if limit[0] <= 0 or depth > 12:
            return lines
        limit[0] -= 1
        lines.append("  " * depth + "%s \"%s\"" % (root.getRoleName(), root.name))
        for i in range(root.childCount):
            lines.extend(describe(root[i], depth + 1, limit))
    except Exception:
        pass
    return lines


TREE = []


def wait_for(what, find):
    deadline = time.monotonic() + PATIENCE_SECONDS
    while True:
        try:
            found = find()
        except Exception:  # a node went away while it was being read
            found = None
        if found:
            return found
        if time.monotonic() > deadline:
            if TREE:
                sys.stderr.write("\n".join(describe(TREE[0])) + "\n")
            raise Failure("never appeared: " + what)
        time.sleep(0.2)


def nodes(root):
    stack = [root]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        yield node
        try:
            stack.extend(node[i] for i in reversed(range(node.childCount)))
        except Exception:
            continue


def find(root, role, name=None, contains=None):
    for node in nodes(root):
        try:
            if node.getRoleName() != role:
                continue
            if name is not None and node.name != name:
                continue
            if contains is not None and contains not in node.name:
                continue
            if node.getState().contains(pyatspi.STATE_SHOWING) or role in ("menu item", "menu"):
                return node
        except Exception:
            continue
    return None


def program(desktop):
    for app in list(desktop):
        if app is not None and app.name.lower() == "tavelin":
            return app
    return None


def act(node, *names):
    action = node.queryAction()
    available = [action.getName(i) for i in range(action.nActions)]
    for name in names:
        if name in available:
            try:
                action.doAction(available.index(name))
            except GLib.GError as error:
                # A press that opens a modal dialog or runs a job answers once that has
                # ended; the program goes on meanwhile, and so does the user.
                if "reply" not in str(error):
                    raise
            return
    raise Failure("%s \"%s\" offers no %s, only %s" % (node.getRoleName(), node.name, names, available))


def press(root, role, name):
    node = wait_for("%s \"%s\"" % (role, name), lambda: find(root, role, name))
    act(node, "Press", "press", "click", "Toggle", "toggle")
    return node


def type_into(root, name, text):
    field = wait_for("text \"%s\"" % name, lambda: find(root, "text", name))
    field.queryEditableText().setTextContents(text)
    if field.queryText().getText(0, -1) != text:
        raise Failure("the field \"%s\" did not take the text" % name)


def choose_file(app, path):
    """Answers the program's file dialog by its file name field."""
    dialog = wait_for("the file dialog", lambda: find(app, "dialog", contains="Open"))
    field = wait_for("the file name field", lambda: next(
        (n for n in nodes(dialog) if n.getRoleName() == "text" and "name" in n.name.lower()), None))
    field.queryEditableText().setTextContents(path)
    press(dialog, "push button", "Open")


def answer_message(app, expected):
    box = wait_for("a message \"%s\"" % expected, lambda: next(
        (n for n in nodes(app) if n.getRoleName() in ("label", "static") and expected in n.name), None))
    text = box.name
    window = box
    while window.getRoleName() not in ("dialog", "alert", "frame"):
        window = window.parent
    press(window, "push button", "OK")
    return text


def window_of(node, role):
    while node is not None and node.getRoleName() != role:
        node = node.parent
    return node


def job_window(app, title, source_tag):
    """The job window of that title, once its form shows this source file type."""
    job = wait_for("the job window " + title, lambda: find(app, "frame", title))
    wait_for("the source file type " + source_tag, lambda: find(job, "label", source_tag))
    return job


def dialog_holding(app, list_name):
    """The dialog around the list of that name."""
    listed = wait_for("the list \"%s\"" % list_name, lambda: find(app, "list", list_name))
    dialog = listed
    while dialog.getRoleName() != "dialog":
        dialog = dialog.parent
    return dialog


def log_lines(app):
    log = wait_for("the log", lambda: find(app, "list", "Log"))
    return [log[i].name for i in range(log.childCount) if log[i] is not None]


def select_first_entry(dialog, list_name):
    """Chooses the list's first entry as a keyboard user does: the list takes the focus and
    the Down key makes its first entry the current one."""
    listed = wait_for("the list \"%s\"" % list_name, lambda: find(dialog, "list", list_name))
    entry = wait_for("an entry of \"%s\"" % list_name, lambda: listed[0] if listed.childCount else None)
    listed.queryComponent().grabFocus()
    wait_for("the list focused", lambda: listed.getState().contains(pyatspi.STATE_FOCUSED))
    down = 0xFF54  # the Down key's keysym
    pyatspi.Registry.generateKeyboardEvent(down, None, pyatspi.KEY_SYM)

    wait_for("the entry chosen", lambda: entry.getState().contains(pyatspi.STATE_SELECTED))


def open_job(app, opener, path, title, source_tag, answer_opening):
    """Opens path by a toolbar button, and a job on it once its window is the active one;
    presses "Setting..." and chooses the first codec of the selection, which stays open."""
    press(app, "push button", opener)
    choose_file(app, path)
    answer_opening()
    # The main window's title names the active window, which the job is opened from.
    wait_for("the window on " + path, lambda: find(app, "frame", "Tavelin - " + os.path.basename(path)))
    press(app, "push button", "MultiMedia Processing")
    job = job_window(app, title, source_tag)
    press(job, "push button", "Setting...")
    selection = dialog_holding(app, "Video Encoder Available")
    select_first_entry(selection, "Video Encoder Available")
    return job, selection


def start(app, job, destination):
    """Names the destination, presses Start and answers the message at the end; the log's
    lines and the message."""
    wait_for("the codec named in the form", lambda: find(job, "label", "MPEG-4 XVID "))
    type_into(job, "Destination file", destination)
    press(job, "push button", "Start")
    done = answer_message(app, "Multi-Media Conversion is done!")
    return log_lines(job), done


def run(tavelin, workdir):
    sequence = os.path.join(workdir, "moving.yuv")
    stream = os.path.join(workdir, "moving.mp4")
    decoded = os.path.join(workdir, "predicted.yuv")
    write_sequence(sequence)
    profile = os.path.join(workdir, "profile.json")
    write_profile(profile, sequence)

    environment = dict(os.environ, DISPLAY=DISPLAY, QT_QPA_PLATFORM="xcb",
                       QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
                       TAVELIN_PROFILE=profile, HOME=workdir)
    log = open(os.path.join(workdir, "tavelin.log"), "w")
    process = subprocess.Popen([tavelin], env=environment, cwd=workdir, stdout=log, stderr=log)
    try:
        # Calls wait this long for the program's answer (see act).
        Atspi.set_timeout(2000, 30000)
        desktop = pyatspi.Registry.getDesktop(0)
        app = wait_for("the program in the accessibility tree", lambda: program(desktop))
        TREE.append(app)

        # Encoding: open the sequence, say its size, open a job, choose the encoder, Start.
        def say_dimensions():
            dimensions = wait_for("the dimensions dialog", lambda: find(app, "dialog", contains="Dimensions"))
            press(dimensions, "push button", "OK")

        job, selection = open_job(app, "Open Sequence", sequence, "MultiMediaPro1", "VIDEO_YUV_FILE",
                                  say_dimensions)
        press(selection, "push button", "OK")
        lines, done = start(app, job, stream)
        if not any(line.startswith("Overall frames: %d" % PICTURES) for line in lines):
            raise Failure("the encode's log says no \"Overall frames: %d\": %s" % (PICTURES, lines[-8:]))
        if not os.path.getsize(stream):
            raise Failure("the encode wrote no stream")
        print("encoded:", done)

        # Prediction decoding: open the stream, a job on it, the decoder and its options.
        job, selection = open_job(app, "Open MPEG4(Xvid) Stream", stream, "MultiMediaPro2",
                                  "VIDEO_MP4U_FILE", lambda: None)
        press(selection, "push button", "Config ...")
        options = wait_for("the decoder options", lambda: find(app, "dialog", "XVID Decoder Configuration"))
        wait_for("the frames-ahead list named by its label",
                 lambda: find(options, "combo box", "The frames to predict in advance"))
        press(options, "push button", "OK")
        press(selection, "push button", "OK")
        lines, done = start(app, job, decoded)
        gain = [line for line in lines if line.startswith("Gain over frame repeat:")]
        if not gain:
            raise Failure("the prediction decode's log has no gain line: %s" % lines[-8:])
        progress = find(job, "progress bar")
        if progress is None or progress.queryValue().currentValue != 0:
            raise Failure("the progress bar gives no value")
        print("decoded with prediction:", gain[0])
    finally:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    workdir = tempfile.mkdtemp(prefix="tavelin-atspi-")
    server, DISPLAY = start_x_server(workdir)
    os.environ["DISPLAY"] = DISPLAY
    # The accessibility bus and its registry, started on demand by this session's bus, type
    # keys on this display.
    subprocess.run(["dbus-update-activation-environment", "DISPLAY=" + DISPLAY], check=True)
    # A window manager, as a user has: it gives the windows their activation.
    manager = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        run(os.path.abspath(sys.argv[1]), workdir)
    except Failure as failure:
        for name in ("tavelin.log",):
            path = os.path.join(workdir, name)
            if os.path.exists(path):
                sys.stderr.write(open(path).read()[-4000:])
        sys.exit("FAILED: %s" % failure)
    finally:
        manager.terminate()
        manager.wait()
        server.terminate()
        server.wait()
    shutil.rmtree(workdir, ignore_errors=True)
    print("PASSED")
