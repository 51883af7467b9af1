#!/usr/bin/python3
# The shared thumbnail cache as the file manager reads it: nifthumb --cache fills it for a folder
# of models with their textures beside them, and GNOME's factory must take those pictures as they
# are (lookup), never asking for a new one, until a model changes.
#
#     shared_cache.py NIFTHUMB SAMPLES_DIR WORK_DIR [NIFVIEW]
#
# With NIFVIEW, the window (under Xvfb, keeping its settings) shows a model and must leave its
# entry the same way.
# Run by run_in_namespace.sh, with XDG_CACHE_HOME in the namespace's scratch folder and as root
# (a read-only mount stands for a cache the user may not write). Exit status 1 when a case fails.
import os
import shutil
import subprocess
import sys
import time

import gi

gi.require_version("GnomeDesktop", "3.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, Gio, GnomeDesktop  # noqa: E402

SIZES = [(GnomeDesktop.DesktopThumbnailSize.NORMAL, 128),
         (GnomeDesktop.DesktopThumbnailSize.LARGE, 256)]
TEXTURES = ["bricks.dds", "cobbles.dds", "grass.dds", "rooftiles.dds"]
# name, sample, fewest colours of a picture: the towns are textured all over (thousands), the
# house mostly in flat colours. The last name holds what the URI must escape exactly as GIO does
# for the factory to find the entry.
MODELS = [("town01.npk", "town01.npk", 1000), ("town02.npk", "town02.npk", 1000),
          ("town03.npk", "town03.npk", 1000), ("house.nif", "house.nif", 100),
          ("Town 1 #1 [50%] ü;=@.npk", "town01.npk", 1000)]


def colours(path):
    pixbuf = GdkPixbuf.Pixbuf.new_from_file(path)
    data, stride, channels = pixbuf.get_pixels(), pixbuf.get_rowstride(), pixbuf.get_n_channels()
    found = set()
    for y in range(pixbuf.get_height()):
        for x in range(pixbuf.get_width()):
            at = y * stride + x * channels
            found.add(bytes(data[at:at + 3]))
    return len(found), pixbuf


def run_cache(nifthumb, folder, env=None):
    result = subprocess.run([nifthumb, "--cache", "-j", "2", folder], capture_output=True,
                            text=True, env=env)
    print(f"nifthumb --cache: status {result.returncode}")
    print(result.stdout + result.stderr, end="")
    return result


def looked_up(factories, work, problems, generated):
    """What the file manager does per file: the cached picture when valid, else a recorded
    failure, else it would run the thumbnailer (counted in generated)."""
    for name, _, fewest in MODELS:
        gfile = Gio.File.new_for_path(os.path.join(work, name))
        uri = gfile.get_uri()
        mtime = int(os.stat(gfile.get_path()).st_mtime)
        for factory, pixels in factories:
            path = factory.lookup(uri, mtime)
            if path is None:
                if not factory.has_valid_failed_thumbnail(uri, mtime):
                    generated.append(f"{name} at {pixels}")
                continue
            count, pixbuf = colours(path)
            print(f"{name:28} {pixels:4}: {pixbuf.get_width()}x{pixbuf.get_height()}, "
                  f"{count} colours")
            if (pixbuf.get_width(), pixbuf.get_height()) != (pixels, pixels):
                problems.append(f"{name}: {pixbuf.get_width()}x{pixbuf.get_height()} "
                                f"in the {pixels} folder")
            if count < fewest:
                problems.append(f"{name} at {pixels}: {count} colours, not as drawn")


def fill_and_look_up(nifthumb, factories, work, problems):
    if run_cache(nifthumb, work).returncode != 0:
        problems.append("nifthumb --cache failed")
    generated = []
    looked_up(factories, work, problems, generated)
    if generated:
        problems.append("the factory would draw: " + ", ".join(generated))


def stale_after_touch(nifthumb, factories, work, problems):
    touched = os.path.join(work, "town02.npk")
    uri = Gio.File.new_for_path(touched).get_uri()
    mtime = int(os.stat(touched).st_mtime) + 60
    os.utime(touched, (mtime, mtime))
    if any(factory.lookup(uri, mtime) is not None for factory, _ in factories):
        problems.append("a touched model's entry is still taken")
    lines = run_cache(nifthumb, work).stdout.splitlines()
    redrawn = [line for line in lines if line.endswith(": ok")]
    if len(redrawn) != 1 or "town02.npk" not in redrawn[0]:
        problems.append(f"the second run drew {redrawn}, not the touched model alone")
    generated = []
    looked_up(factories, work, problems, generated)
    if generated:
        problems.append("after the redraw the factory would draw: " + ", ".join(generated))


def entries(cache):
    return sorted(os.path.join(d, f) for d, _, files in os.walk(cache) for f in files)


def unusable_caches(nifthumb, work, scratch, problems):
    """A cache folder that is a link, or that cannot be written: a clear message, status 1 and
    nothing written anywhere."""
    model = os.path.join(work, "house.nif")
    elsewhere = os.path.join(scratch, "elsewhere")
    os.makedirs(elsewhere)
    linked = os.path.join(scratch, "linked")
    os.makedirs(os.path.join(linked, "thumbnails"))
    os.symlink(elsewhere, os.path.join(linked, "thumbnails", "normal"))
    readonly = os.path.join(scratch, "readonly")
    os.makedirs(os.path.join(readonly, "thumbnails"))
    subprocess.run(["mount", "--bind", readonly, readonly], check=True)
    subprocess.run(["mount", "-o", "remount,bind,ro", readonly], check=True)
    for home, wanted in [(linked, "is a link"), (readonly, "Read-only file system")]:
        env = dict(os.environ, XDG_CACHE_HOME=home)
        result = subprocess.run([nifthumb, "--cache", model], capture_output=True, text=True,
                                env=env)
        message = result.stderr.strip()
        print(f"cache in {os.path.basename(home)}: status {result.returncode}: {message}")
        if result.returncode != 1 or wanted not in message or not message.startswith("nifthumb:"):
            problems.append(f"{home}: status {result.returncode}, message {message!r}")
        written = entries(home) + entries(elsewhere)
        if written:
            problems.append(f"{home}: files written {written}")


def window_leaves_entry(nifview, factories, work, problems):
    """The window, after showing a model, leaves an entry the factory takes, drawn textured."""
    model = os.path.join(work, "shown in the window.npk")
    shutil.copy(os.path.join(work, "town03.npk"), model)
    gfile = Gio.File.new_for_path(model)
    uri, mtime = gfile.get_uri(), int(os.stat(model).st_mtime)
    env = dict(os.environ, QT_QPA_PLATFORM="xcb")
    env.pop("NIFVIEW_NO_SETTINGS", None)
    window = subprocess.Popen(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", nifview, model],
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              start_new_session=True)
    start, found = time.monotonic(), None
    try:
        while time.monotonic() - start < 60 and found is None:
            time.sleep(0.2)
            found = factories[0][0].lookup(uri, mtime)
    finally:
        os.killpg(window.pid, 15)
        window.wait()
    if found is None:
        problems.append("the window left no entry the factory takes")
        return
    print(f"the window's entry after {time.monotonic() - start:.1f} s")
    for factory, pixels in factories:
        path = factory.lookup(uri, mtime)
        count = colours(path)[0] if path is not None else 0
        print(f"{os.path.basename(model):28} {pixels:4}: {count} colours")
        if count < 1000:
            problems.append(f"the window's entry at {pixels}: {count} colours")


def main():
    nifthumb, samples, work = sys.argv[1], sys.argv[2], sys.argv[3]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for name, source, _ in MODELS:
        shutil.copy(os.path.join(samples, source), os.path.join(work, name))
    for texture in TEXTURES:
        shutil.copy(os.path.join(samples, texture), os.path.join(work, texture))
    factories = [(GnomeDesktop.DesktopThumbnailFactory.new(size), pixels)
                 for size, pixels in SIZES]
    problems = []
    fill_and_look_up(nifthumb, factories, work, problems)
    stale_after_touch(nifthumb, factories, work, problems)
    unusable_caches(nifthumb, work, os.path.dirname(work), problems)
    if len(sys.argv) > 4:
        window_leaves_entry(sys.argv[4], factories, work, problems)
    for problem in problems:
        print("FAILED:", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
