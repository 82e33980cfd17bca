"""The programs a person runs from a shell, given what people give them by
mistake: a folder or a pipe where a file belongs (a message and exit code 1,
never an abort or a wait), too few or unknown arguments (the usage and exit
code 2), --help (the usage on the standard output and exit code 0), a picture
that cannot be written (the file and the cause named), an output that is the
input (refused), a pipe or a device as the output (written through, never
replaced), an image past the pixel limit (refused on its header), a damaged
resource table, a registry that cannot be written. And decode_image's pages
of a multi-page TIFF keep an RGB page's three samples, its pixels as
ImageMagick reads the source.

Usage: program_inputs.py SCRATCH_FOLDER TESTDATA_FOLDER decode_image=PATH resource_demo=PATH corvel=PATH
                         shellsim=PATH searchreg=PATH roam=PATH hostsim=PATH render_demo=PATH
                         resource_table=FOLDER"""
import os
import shutil
import stat
import struct
import subprocess
import sys
import zlib

failures = []


def run(args, timeout=60):
    try:
        return subprocess.run(args, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        failures.append("%s: still running after %d s" % (" ".join(args), timeout))
        return None


def expect(args, code, stream, text, timeout=60):
    result = run(args, timeout)
    if result is None:
        return
    out = result.stdout if stream == "out" else result.stderr
    if result.returncode != code or text not in out:
        failures.append("%s: exit code %d, standard %s %r; expected %d and %r" %
                        (" ".join(args), result.returncode, stream, out, code, text))


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def past_the_limit(folder):
    """Files whose headers give 8200 x 8200 pixels, just past 2^26, with
    hardly any data after them."""
    png = (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 8200, 8200, 8, 0, 0, 0, 0)) +
           png_chunk(b"IDAT", zlib.compress(b"\0" * 100)) + png_chunk(b"IEND", b""))
    palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
    info = struct.pack("<IiiHHIIiiII", 40, 8200, 8200, 1, 8, 0, 0, 2835, 2835, 256, 0)
    bmp = b"BM" + struct.pack("<IHHI", 14 + len(info) + len(palette) + 100, 0, 0, 14 + len(info) + len(palette))
    bmp += info + palette + b"\0" * 100
    grey = b"P5\n16 16\n255\n" + bytes(range(256))
    jpeg = bytearray(subprocess.run(["cjpeg"], input=grey, check=True, capture_output=True).stdout)
    sof = jpeg.index(b"\xff\xc0")
    jpeg[sof + 5:sof + 9] = struct.pack(">HH", 8200, 8200)
    files = []
    for name, data in (("big.png", png), ("big.bmp", bmp), ("big.jpg", bytes(jpeg))):
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(data)
        files.append(path)
    return files


def main():
    folder, testdata = sys.argv[1], sys.argv[2]
    programs = dict(arg.split("=", 1) for arg in sys.argv[3:])
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    directory = os.path.join(folder, "a-folder")
    os.makedirs(directory)
    pipe = os.path.join(folder, "a-pipe")
    os.mkfifo(pipe)
    out = os.path.join(folder, "out.png")
    decode, resources = programs["decode_image"], programs["resource_demo"]

    for name in (directory, pipe):
        expect([decode, name, out], 1, "err", "is not a regular file", timeout=20)
        expect([decode, "--pages", os.path.join(folder, "pages.tif"), name], 1, "err", "is not a regular file",
               timeout=20)
        expect([resources, name, name, folder], 1, "err", "is not a regular file", timeout=20)
    expect([decode, "--pages", os.path.join(folder, "pages.tif")], 2, "err", "usage: decode_image")
    expect([decode, "--pages"], 2, "err", "usage: decode_image")
    expect([programs["corvel"], "--verbose"], 2, "err", "usage: corvel")
    expect([programs["corvel"], "-v", "extra"], 2, "err", "usage: corvel")
    for name, usage in (("decode_image", "usage: decode_image"), ("resource_demo", "usage: resource_demo"),
                        ("corvel", "usage: corvel"), ("shellsim", "usage: shellsim"), ("searchreg", "usage: searchreg"),
                        ("roam", "usage: roam"), ("hostsim", "usage: hostsim"), ("render_demo", "usage: render_demo")):
        expect([programs[name], "--help"], 0, "out", usage)
    expect([programs["render_demo"], "-x"], 2, "err", "usage: render_demo")

    # One pixel limit for every format, checked on the header.
    for big in past_the_limit(folder):
        expect([decode, big, out], 1, "err", "8200 x 8200 pixels is more than the 2^26 this program decodes")
        if os.path.exists(out):
            failures.append("%s: a picture was written" % big)

    # A resource table: the folder, the files, each entry's payload.
    table = programs["resource_table"]
    index, payload = os.path.join(table, "sample.index"), os.path.join(table, "sample.payload")
    cut = os.path.join(folder, "cut.payload")
    with open(payload, "rb") as f, open(cut, "wb") as g:
        g.write(f.read()[:100])
    garbage = os.path.join(folder, "garbage")
    with open(garbage, "wb") as f:
        f.write(bytes((i * 7919) % 251 for i in range(4096)))
    a_file = os.path.join(folder, "a-file")
    with open(a_file, "w") as f:
        f.write("x")
    expect([resources, index, payload, os.path.join(folder, "missing")], 1, "err", "missing: no such folder")
    expect([resources, index, payload, a_file], 1, "err", "a-file is not a folder")
    expect([resources, index, cut, folder], 1, "err", "lie outside " + cut)
    expect([resources, garbage, garbage, folder], 1, "err", "lie outside " + garbage)
    expect([resources, index, payload, folder], 0, "out", "bitmap ")

    # searchreg says what went wrong.
    registry = os.path.join(folder, "registry.reg")
    with open(registry, "w") as f:
        f.write("Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\Office Server"
                "\\14.0]\n\"OfficeServerSearch\"=dword:00000001\n")
    os.chmod(registry, 0o444)
    searchreg = programs["searchreg"]
    saved = os.environ.get("ZV_REGISTRY_FILE")
    os.environ["ZV_REGISTRY_FILE"] = registry
    expect([searchreg], 255, "err", "usage: searchreg")
    expect([searchreg, "-i"], 1, "err", "Office Server\\14.0\\Search\\Setup\\ContentIndexCommon\\Filters\\"
           "Extension\\.pdf: access denied")
    expect([searchreg, "-i"], 1, "err", "the registry is the file " + registry)
    expect([searchreg, "-h"], 0, "out", "usage: searchreg")
    # A pipe as the module to load is refused, not waited on.
    expect([programs["shellsim"], "register", pipe], 1, "err", "cannot load " + pipe + ": not a regular file",
           timeout=20)
    if saved is None:
        del os.environ["ZV_REGISTRY_FILE"]
    else:
        os.environ["ZV_REGISTRY_FILE"] = saved

    if not os.path.isdir(testdata):
        print("no shared test data at " + testdata)
        if os.environ.get("CI"):
            failures.append("the shared test data is missing")
        return report()
    png = os.path.join(testdata, "png", "buggie.png")
    # Below a file no folder can be made, whoever runs the test.
    nowhere = os.path.join(a_file, "out.png")
    expect([decode, png, nowhere], 1, "err", "cannot write " + nowhere + ": " + a_file + " is not a folder")

    # The output is the input, however spelt: refused, the input kept.
    source = os.path.join(folder, "source.png")
    shutil.copy(png, source)
    os.chmod(source, 0o644)  # writable: nothing but the check keeps it
    before = open(source, "rb").read()
    os.symlink("source.png", os.path.join(folder, "link.png"))
    for args in ([source, os.path.join(folder, "link.png")], [source, os.path.join(folder, ".", "source.png")],
                 ["--pages", os.path.join(folder, "link.png"), png, source]):
        expect([decode] + args, 1, "err", "an output never replaces an input")
        if open(source, "rb").read() != before:
            failures.append("%s: the input was replaced" % " ".join(args))

    # A pipe is written through: its reader gets the picture; one nobody
    # reads fails the write after a while, and stays a pipe.
    reader = subprocess.Popen(["cat", pipe], stdout=subprocess.PIPE)
    expect([decode, png, pipe], 0, "out", "written: " + pipe)
    if not reader.communicate(timeout=60)[0].startswith(b"\x89PNG"):
        failures.append("the pipe's reader got no picture")
    expect([decode, png, pipe], 1, "err", "no process reads the pipe " + pipe)
    if not stat.S_ISFIFO(os.lstat(pipe).st_mode):
        failures.append("the pipe was replaced")

    # An RGB page stays RGB: three samples a pixel, no alpha, the same pixels.
    source = os.path.join(testdata, "tiff", "lzw.tiff")
    pages = os.path.join(folder, "pages.tif")
    subprocess.run([decode, "--pages", pages, png, source], check=True, capture_output=True)
    info = subprocess.run(["tiffinfo", pages], check=True, capture_output=True, text=True).stdout
    directories = info.split("TIFF Directory")[1:]
    if len(directories) != 2 or "Samples/Pixel: 3" not in directories[1] or "Extra Samples" in directories[1]:
        failures.append("the RGB page is not written with three samples:\n" + info)

    def rgb(path):
        return subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout

    if rgb(pages + "[1]") != rgb(source):
        failures.append("the RGB page's pixels differ from the source's")

    return report()


def report():
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
