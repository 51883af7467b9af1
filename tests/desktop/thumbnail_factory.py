#!/usr/bin/python3
# GNOME's own thumbnail factory (libgnome-desktop 3, as the Files app uses it) on the samples and
# on files named or damaged the ways a desktop meets them. The thumbnailer must already be
# installed where the factory looks (XDG_DATA_DIRS) with its file types in the MIME database;
# run_in_namespace.sh arranges that without changing the machine.
#
#     thumbnail_factory.py SAMPLES_DIR WORK_DIR [MODELS_DIR]
#
# MODELS_DIR holds what make_factory_models writes: an archive that holds its textures and
# models whose textures are missing; their cases run when it is given.
#
# Each file is typed by GIO, as the file manager types it, then thumbnailed by the factory, which
# runs nifthumb inside its bubblewrap sandbox; the saved thumbnail's pixels are checked. Prints
# the factory's time per file. Exit status 1 when any case fails.
import os
import shutil
import sys
import time

import gi

gi.require_version("GnomeDesktop", "3.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, Gio, GnomeDesktop  # noqa: E402

NIF = "model/x-nif"
ARCHIVE = "application/x-mpak-archive"
BACKGROUND = (0x33, 0x33, 0x66)  # the renderer's clear colour


def flipped(data):
    """The sample's compressed model with bytes flipped in its middle: inflating it fails."""
    data = bytearray(data)
    for i in range(1000, 1100):
        data[i] ^= 0x5A
    return bytes(data)


# What a thumbnail of a case must show: a model drawn (textured: thousands of colours; in a
# material's or vertex colour: red or green in every pixel), whatever part of a damaged one the
# reader kept, or nothing (the thumbnailer fails and the factory records the failure).
MODEL, TEXTURED, RED, GREEN = "model", "textured", "red", "green"
PARTIAL, FAILURE = "partial", "failure"

# name in the work folder, the sample it is made of, how it is changed, the type GIO gives it,
# the type the factory is asked for (as typed, or by name where GIO cannot tell), the outcome.
CASES = [
    ("town01.npk", "town01.npk", None, ARCHIVE, ARCHIVE, MODEL),
    ("town02.npk", "town02.npk", None, ARCHIVE, ARCHIVE, MODEL),
    ("town03.mpk", "town03.npk", None, ARCHIVE, ARCHIVE, MODEL),
    ("town01.bin", "town01.npk", None, ARCHIVE, ARCHIVE, MODEL),
    ("town01", "town01.npk", None, ARCHIVE, ARCHIVE, MODEL),
    ("house.nif", "house.nif", None, NIF, NIF, MODEL),
    ("house", "house.nif", None, NIF, NIF, MODEL),
    # GIO types every empty file as text by its size alone; a client typing by name still asks.
    ("empty.nif", None, None, "text/plain", NIF, FAILURE),
    ("empty.npk", None, None, "text/plain", ARCHIVE, FAILURE),
    ("corrupt.npk", "town01.npk", flipped, ARCHIVE, ARCHIVE, FAILURE),
    ("corrupt", "town01.npk", flipped, ARCHIVE, ARCHIVE, FAILURE),
    # The name wins over the content where both speak: read as an archive, it is none.
    ("notanarchive.npk", "house.nif", None, ARCHIVE, ARCHIVE, FAILURE),
    # The model's stream ends early: the blocks before the cut are drawn.
    ("cut.npk", "town01.npk", lambda data: data[:2000], ARCHIVE, ARCHIVE, PARTIAL),
]

# Made by make_factory_models: only the file itself is visible in the factory's sandbox.
MODEL_CASES = [
    ("textured.npk", "textured.npk", None, ARCHIVE, ARCHIVE, TEXTURED),
    ("textured.bin", "textured.npk", None, ARCHIVE, ARCHIVE, TEXTURED),
    ("material.nif", "material.nif", None, NIF, NIF, RED),
    ("vertexcolours.nif", "vertexcolours.nif", None, NIF, NIF, GREEN),
]


def prepare(cases, sources, work):
    for name, source, change, _, _, _ in cases:
        data = b""
        if source is not None:
            with open(os.path.join(sources, source), "rb") as f:
                data = f.read()
        if change is not None:
            data = change(data)
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)


def content_type(path):
    info = Gio.File.new_for_path(path).query_info("standard::content-type", 0, None)
    return info.get_content_type()


def dominant(pixel):
    """The channel (0 red, 1 green, 2 blue) that stands clearly above the other two, or None."""
    for channel in range(3):
        if all(pixel[channel] > pixel[other] + 20 for other in range(3) if other != channel):
            return channel
    return None


def near_white(pixel):
    return min(pixel) >= 210


def examine(pixbuf):
    """Distinct colours of the pixels that are not the background, their share, whether they
    are all grey, the channels that dominate them, and the share of near-white pixels."""
    width, height = pixbuf.get_width(), pixbuf.get_height()
    channels, stride = pixbuf.get_n_channels(), pixbuf.get_rowstride()
    data = pixbuf.get_pixels()
    colours, model, dominants, white = set(), 0, set(), 0
    for y in range(height):
        row = y * stride
        for x in range(width):
            at = row + x * channels
            pixel = (data[at], data[at + 1], data[at + 2])
            if pixel != BACKGROUND:
                model += 1
                colours.add(pixel)
            white += near_white(pixel)
    grey = all(r == g == b for r, g, b in colours)
    dominants = {dominant(pixel) for pixel in colours}
    area = float(width * height)
    return len(colours), model / area, grey, dominants, (width, height), white / area


def check(factory, path, expected_type, asked_type, outcome, problems):
    name = os.path.basename(path)
    found_type = content_type(path)
    if found_type != expected_type:
        problems.append(f"{name}: typed {found_type}, not {expected_type}")
        return
    found_type = asked_type
    uri = Gio.File.new_for_path(path).get_uri()
    mtime = int(os.stat(path).st_mtime)
    if not factory.can_thumbnail(uri, found_type, mtime):
        problems.append(f"{name}: the factory has no thumbnailer for {found_type}")
        return
    start = time.monotonic()
    try:
        pixbuf = factory.generate_thumbnail(uri, found_type)
        error = None
    except Exception as e:  # the factory raises a GLib error when the thumbnailer fails
        pixbuf, error = None, e
    seconds = time.monotonic() - start
    if pixbuf is None:
        factory.create_failed_thumbnail(uri, mtime)
        print(f"{name:12} {found_type:27} {seconds:6.3f} s  failed: {error}")
        if outcome != FAILURE:
            problems.append(f"{name}: no thumbnail: {error}")
        elif not factory.has_valid_failed_thumbnail(uri, mtime):
            problems.append(f"{name}: the failure was not recorded")
        return
    factory.save_thumbnail(pixbuf, uri, mtime)
    saved = factory.lookup(uri, mtime)
    if saved is None:
        problems.append(f"{name}: the thumbnail was not saved")
        return
    colours, share, grey, dominants, size, white = examine(GdkPixbuf.Pixbuf.new_from_file(saved))
    print(f"{name:12} {found_type:27} {seconds:6.3f} s  {size[0]}x{size[1]}, "
          f"{colours} colours, {share:.0%} model, {white:.0%} near-white"
          f"{', grey only' if grey else ''}")
    if outcome == FAILURE:
        problems.append(f"{name}: a thumbnail was made of a file that holds no model")
    elif outcome in (MODEL, TEXTURED) and (colours < 20 or share < 0.25 or grey):
        # A lit model shows many coloured shades over much of the picture; one flat colour,
        # white or grey only, or an almost empty picture is no model drawn as it looks.
        problems.append(f"{name}: {colours} colours over {share:.0%} of the picture")
    elif outcome == MODEL and name.startswith("town") and white >= 0.15:
        # The sandbox hides the town's textures: its pale meadow tint must not come out as a
        # white sheet.
        problems.append(f"{name}: {white:.0%} near-white, the meadow drawn as white")
    elif outcome == TEXTURED and colours < 1000:
        problems.append(f"{name}: {colours} colours: not textured")
    elif outcome in (RED, GREEN):
        wanted = {RED: 0, GREEN: 1}[outcome]
        if colours < 20 or share < 0.1 or dominants != {wanted}:
            problems.append(f"{name}: {colours} colours over {share:.0%}, not all {outcome}")
    return seconds if pixbuf is not None else None


def main():
    samples, work = sys.argv[1], sys.argv[2]
    models = sys.argv[3] if len(sys.argv) > 3 else None
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    prepare(CASES, samples, work)
    cases = CASES
    if models is not None:
        prepare(MODEL_CASES, models, work)
        cases = CASES + MODEL_CASES
    factory = GnomeDesktop.DesktopThumbnailFactory.new(GnomeDesktop.DesktopThumbnailSize.NORMAL)
    problems, made = [], []
    for name, _, _, expected_type, asked_type, outcome in cases:
        seconds = check(factory, os.path.join(work, name), expected_type, asked_type, outcome,
                        problems)
        if seconds is not None:
            made.append(seconds)
    if made:
        made.sort()
        print(f"factory time per thumbnail made: median {made[len(made) // 2]:.3f} s, "
              f"max {made[-1]:.3f} s over {len(made)}")
    for problem in problems:
        print("FAILED:", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
