#!/usr/bin/env python3
"""Expected brush masks and point-in-polygon tests, computed with numpy from
the written formulas, for the image editor's tests.

Each request is one line on stdin; each answer one line of integers on
stdout:
  soft D HARDNESS S        -> W H, then W*H values, then W*H flags
  cosine W H               -> W*H truncated cosine products
  evenodd W H X0 Y0 X1 Y1 ... -> W*H 0/1: pixel centres inside the polygon
"""
import sys

import numpy as np

TWO_PI = 6.2831853073
TABLES = {
    1: [128, 51, 51, 26],
    2: [12, 53, 12, 53, 255, 53, 12, 53, 12],
    3: [1, 2, 5, 2, 1, 2, 35, 95, 35, 2, 5, 95, 255, 95, 5, 2, 35, 95, 35, 2, 1, 2, 5, 2, 1],
}


def mask_size(d):
    return {1: 2, 2: 3, 3: 5, 4: 7}.get(d, d + 3)


def threshold(w, h):
    if w > 20:
        t = (w - 1.5) / w * h
    elif w >= 11:
        t = (w - 2.5) / w * h
    elif w >= 6:
        t = (w - 4.5) / w * h
    else:
        t = 0
    return int(t) & 0xFF


def weight(d, x):
    d = float(d)
    if d > 16:
        return (np.cos(TWO_PI * x / d) + 1) / 2 * 0.9
    if d <= 8:
        return np.where(x <= 3 * d / 16, (np.cos(TWO_PI * x / (3 * d / 4)) + 1) / 2,
                        (np.cos(TWO_PI * (x + d / 8) / (5 * d / 4)) + 1) / 2)
    return np.where(x <= 7 * d / 34, (np.cos(TWO_PI * x / (14 * d / 17)) + 1) / 2,
                    (np.cos(TWO_PI * (x + 3 * d / 34) / (20 * d / 17)) + 1) / 2)


def soft(d, hardness, s):
    w = mask_size(d)
    if d in TABLES:
        values = np.array(TABLES[d]) * s // 255
        return w, values, np.ones(w * w, dtype=int)
    c = np.arange(w)[None, :].astype(float)
    r = np.arange(w)[:, None].astype(float)
    dist = np.sqrt((c - w * 0.5) ** 2 + (r - w * 0.5) ** 2)
    inside = (w // 2) > dist
    edge = 1 - threshold(w, hardness & 0xFF) / 255.0
    wt = weight(w, dist)
    factor = np.where(wt > edge, 1.0, wt / edge) if edge > 0 else np.ones_like(wt)
    values = np.where(inside, np.trunc(factor * s), 0).astype(int)
    return w, values.ravel(), inside.astype(int).ravel()


def cosine(w, h):
    c = np.arange(w)[None, :].astype(float)
    r = np.arange(h)[:, None].astype(float)
    v = 255 * ((1 + np.cos(TWO_PI * (c - w * 0.5) / w)) / 2) * ((1 + np.cos(TWO_PI * (r - h * 0.5) / h)) / 2)
    return np.trunc(v).astype(int).ravel()


def even_odd(w, h, xs, ys):
    cx = np.arange(w)[None, :] + 0.5
    cy = np.arange(h)[:, None] + 0.5
    inside = np.zeros((h, w), dtype=bool)
    n = len(xs)
    for i in range(n):
        x0, y0, x1, y1 = xs[i], ys[i], xs[(i + 1) % n], ys[(i + 1) % n]
        if y0 == y1:
            continue
        crosses = (y0 <= cy) != (y1 <= cy)
        x_at = x0 + (cy - y0) * (x1 - x0) / (y1 - y0)
        inside ^= crosses & (cx < x_at)
    return inside.astype(int).ravel()


def main():
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == 'soft':
            w, values, flags = soft(int(words[1]), int(words[2]), int(words[3]))
            out = [w, w] + list(values) + list(flags)
        elif words[0] == 'cosine':
            out = list(cosine(int(words[1]), int(words[2])))
        elif words[0] == 'evenodd':
            nums = [float(v) for v in words[3:]]
            out = list(even_odd(int(words[1]), int(words[2]), nums[0::2], nums[1::2]))
        else:
            raise SystemExit('unknown request ' + words[0])
        print(' '.join(str(int(v)) for v in out))


if __name__ == '__main__':
    main()
