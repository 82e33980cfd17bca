"""decode_image on the shared JPEG files that carry djpeg's decoding beside
them: the PNG it writes holds djpeg's pixels (ImageMagick reads both), grey
files included; a file whose rows fail part-way gives exit code 1 and no
picture. Files cut short or with their image data corrupted, which djpeg
decodes with a warning, give a message, exit code 1 and no picture, where a
whole file decodes.

Usage: decode_image_jpeg.py DECODE_IMAGE TESTDATA_FOLDER SCRATCH_FOLDER"""
import os
import subprocess
import sys

NAMES = ["rgb24", "grayscale_mcu", "grayscale_app14", "odd-restart", "rgb_components", "several_scans",
         "several_scans_odd_number_mcu", "gradient_empty_icc"]
DAMAGED = ["rgb24", "successive_approximation"]
ROWS_FAIL = "oss-fuzz-testcase-63815.jpg"


def rgb(path):
    return subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout


def main():
    decode_image, testdata, folder = sys.argv[1], os.path.join(sys.argv[2], "jpg"), sys.argv[3]
    if not os.path.isdir(testdata):
        print("no shared test data at " + testdata)
        return 1 if os.environ.get("CI") else 0
    os.makedirs(folder, exist_ok=True)
    out = os.path.join(folder, "out.png")
    failures = 0
    for name in NAMES:
        if os.path.exists(out):
            os.remove(out)
        subprocess.run([decode_image, os.path.join(testdata, name + ".jpg"), out], check=True, capture_output=True)
        if rgb(out) != rgb(os.path.join(testdata, name + ".djpeg.png")):
            failures += 1
            print("%s: decode_image differs from djpeg" % name)
    if os.path.exists(out):
        os.remove(out)
    run = subprocess.run([decode_image, os.path.join(testdata, ROWS_FAIL), out], capture_output=True)
    if run.returncode != 1 or os.path.exists(out):
        failures += 1
        print("%s: exit code %d, expected 1 without a picture" % (ROWS_FAIL, run.returncode))
    # The same bytes cut short or corrupted: djpeg, which warns about every
    # damage it decodes past, says whether the picture would be whole.
    cases = 0
    for name in DAMAGED:
        whole = open(os.path.join(testdata, name + ".jpg"), "rb").read()
        middle = len(whole) // 2
        corrupted = whole[:middle] + bytes(b ^ 0x5A for b in whole[middle:middle + 16]) + whole[middle + 16:]
        for label, data in (("whole", whole), ("cut to 30%", whole[:len(whole) * 3 // 10]),
                            ("cut to 90%", whole[:len(whole) * 9 // 10]), ("corrupted", corrupted)):
            cases += 1
            damaged = os.path.join(folder, "damaged.jpg")
            with open(damaged, "wb") as f:
                f.write(data)
            djpeg = subprocess.run(["djpeg", damaged], capture_output=True)
            if os.path.exists(out):
                os.remove(out)
            run = subprocess.run([decode_image, damaged, out], capture_output=True, text=True)
            if djpeg.stderr:
                ok = run.returncode == 1 and not os.path.exists(out) and "decode_image:" in run.stderr
            else:
                ok = run.returncode == 0 and os.path.exists(out)
            if not ok:
                failures += 1
                print("%s %s: exit code %d, message %r; djpeg says %r" %
                      (name, label, run.returncode, run.stderr, djpeg.stderr))
    print("%d files compared, %d differ" % (len(NAMES) + 1 + cases, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
