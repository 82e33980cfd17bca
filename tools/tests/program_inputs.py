"""The programs a person runs from a shell, given what people give them by
mistake: a folder or a pipe where a file belongs (a message and exit code 1,
never an abort or a wait), too few or unknown arguments (the usage and exit
code 2), --help (the usage on the standard output and exit code 0), a picture
that cannot be written (the file and the cause named). And decode_image's
pages of a multi-page TIFF keep an RGB page's three samples, its pixels as
ImageMagick reads the source.

Usage: program_inputs.py SCRATCH_FOLDER TESTDATA_FOLDER decode_image=PATH resource_demo=PATH corvel=PATH
                         shellsim=PATH searchreg=PATH roam=PATH hostsim=PATH"""
import os
import shutil
import subprocess
import sys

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
                        ("roam", "usage: roam"), ("hostsim", "usage: hostsim")):
        expect([programs[name], "--help"], 0, "out", usage)

    if not os.path.isdir(testdata):
        print("no shared test data at " + testdata)
        if os.environ.get("CI"):
            failures.append("the shared test data is missing")
        return report()
    png = os.path.join(testdata, "png", "buggie.png")
    missing = os.path.join(folder, "no-such-folder", "out.png")
    expect([decode, png, missing], 1, "err", "cannot write " + missing)
    expect([decode, png, missing], 1, "err", "No such file or directory")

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
