#!/usr/bin/env python3
"""numpy transcriptions of the image editor's pixel formulas, the tests' oracle.

Usage: pixel_oracle.py OP PARAMS_JSON INPUT OUTPUT. INPUT holds the buffers the
operation reads, one after the other, as PARAMS describes; OUTPUT receives the
buffers it writes.
"""
import json
import math
import sys

import numpy as np

I = np.int64


def tdiv(x, d):
    """Integer division rounded toward zero, as C divides."""
    x = np.asarray(x, dtype=I)
    d = np.asarray(d, dtype=I)
    q = np.abs(x) // np.abs(d)
    return np.where((x < 0) ^ (d < 0), -q, q)


def blend(a, b, code):
    a = np.asarray(a, dtype=I)
    b = np.asarray(b, dtype=I)
    a, b = np.broadcast_arrays(a, b)
    if code == 0:
        r = a
    elif code == 1:
        r = (a * b) >> 8
    elif code == 2:
        r = np.minimum(a + b - ((a * b) >> 8), 255)
    elif code == 3:
        r = np.minimum(a, b)
    elif code == 4:
        r = np.maximum(a, b)
    elif code == 8:
        safe = np.where(a == 0, 1, a)
        r = np.where(a == 0, 0, np.maximum(255 + tdiv((b - 255) * 256, safe), 0))
    elif code == 9:
        safe = np.where(a == 255, 1, 255 - a)
        r = np.where(a == 255, 255, np.minimum(tdiv(b * 256, safe), 255))
    elif code in (10, 12):
        lo = (a * b) >> 7
        hi = 255 - (((255 - a) * (255 - b)) >> 7)
        r = np.where((b if code == 10 else a) < 128, lo, hi)
    elif code == 11:
        m = (a * b) >> 8
        s = ((255 - a) * (255 - b)) >> 8
        r = (m + (255 - s - m) * b) >> 8
    elif code == 14:
        r = np.maximum(a + b - 255, 0)
    elif code == 15:
        r = np.minimum(a + b, 255)
    elif code == 16:
        r = np.abs(a - b)
    elif code == 17:
        r = a ^ b
    elif code == 22:
        r = np.where(b < 2 * a - 255, 2 * a - 255, np.where(b > 2 * a, 2 * a, b))
    elif code == 23:
        r = np.where(a < 255 - b, 0, 255)
    else:
        r = np.zeros_like(a)
    return r & 0xFF


def colour_bytes(colour):
    return np.array([(colour >> 16) & 255, (colour >> 8) & 255, colour & 255], dtype=I)


class Reader:
    def __init__(self, path):
        self.data = open(path, 'rb').read()
        self.at = 0

    def take(self, n):
        out = np.frombuffer(self.data, dtype=np.uint8, count=n, offset=self.at).astype(I)
        self.at += n
        return out


def pixels(buf, w, h, pitch, bpp):
    """A (h, w, bpp) view into a flat buffer of rows pitch bytes apart."""
    rows = buf[: pitch * h].reshape(h, pitch) if h > 0 else buf[:0].reshape(0, max(pitch, 1))
    return rows[:, : w * bpp].reshape(h, w, bpp)


def op_blend(p, r):
    codes = p['codes']
    a = np.arange(256, dtype=I)[:, None]
    b = np.arange(256, dtype=I)[None, :]
    return [np.stack([blend(a, b, c) for c in codes])]


def op_dab(p, r):
    """Brush or Clone dab pixels at every pixel of a w x h image, weights given."""
    w, h, pitch = p['w'], p['h'], p['pitch']
    n = pitch * h
    working, base, buffer = r.take(n), r.take(n), r.take(n)
    weight = r.take(w * h).reshape(h, w)
    W = pixels(working.copy(), w, h, pitch, 3)
    B = pixels(base, w, h, pitch, 3)
    U = pixels(buffer.copy(), w, h, pitch, 3)
    wt = weight[:, :, None]
    o = p['opacity']
    if p['clone']:
        dx, dy = p['dx'], p['dy']
        ys, xs = np.mgrid[0:h, 0:w]
        sx, sy = xs - dx, ys - dy
        ok = (sx >= 0) & (sx < w) & (sy >= 0) & (sy < h)
        c = B[np.clip(sy, 0, h - 1), np.clip(sx, 0, w - 1)]
    else:
        ok = np.ones((h, w), dtype=bool)
        c = np.broadcast_to(colour_bytes(p['colour']), B.shape)
    rr = blend(c, B, p['code'])
    v = tdiv(rr * wt + U * (255 - wt), 255)
    Wn = (B * (255 - o) + v * o) >> 8
    okc = ok[:, :, None]
    W[...] = np.where(okc, Wn, W)
    U[...] = np.where(okc, v, U)
    return [rows_out(W, pitch, working), rows_out(U, pitch, buffer)]


def rows_out(view, pitch, flat):
    """The flat buffer with the view's pixels written back (padding kept)."""
    h, w, bpp = view.shape
    out = flat.copy()
    if h:
        out[: pitch * h].reshape(h, pitch)[:, : w * bpp] = view.reshape(h, w * bpp)
    return out


def op_batch(p, r):
    """Several cases of one operation, their inputs one after the other."""
    out = []
    for case in p['cases']:
        out += globals()['op_' + p['op']](case, r)
    return out


def op_bucket_pixel(p, r):
    n = p['n']
    px = r.take(3 * n).reshape(n, 3)
    c = colour_bytes(p['colour'])
    o = p['opacity']
    return [tdiv(px * (255 - o) + blend(c, px, p['code']) * o, 255)]


def op_composite(p, r):
    w, h, pitch = p['w'], p['h'], p['pitch']
    fw, fh, fpitch = p['fw'], p['fh'], p['fpitch']
    mw, mh, mpitch = p['mw'], p['mh'], p['mpitch']
    base = r.take(pitch * h)
    dest = r.take(pitch * h)
    flo = r.take(fpitch * fh)
    mask = r.take(mpitch * mh)
    B = pixels(base, w, h, pitch, 3)
    D = pixels(dest.copy(), w, h, pitch, 3)
    F = pixels(flo.copy(), fw, fh, fpitch, 4)
    M = np.zeros((fh, fw), dtype=I)
    mh2, mw2 = min(mh, fh), min(mw, fw)
    if mh2 > 0 and mw2 > 0:
        M[:mh2, :mw2] = mask[: mpitch * mh].reshape(mh, mpitch)[:mh2, :mw2]
    x, y = p['x'], p['y']
    cl, ct, cr, cb = 0, 0, w, h
    rect = None
    if not (x + fw < cl or x >= cr or y + fh < ct or y >= cb):
        dx, dy = max(x - cl, 0), max(y - ct, 0)
        sx, sy = max(cl - x, 0), max(ct - y, 0)
        n, m = min(cr - dx, fw - sx), min(cb - dy, fh - sy)
        rect = [dx, dy, dx + n, dy + m]
        if m >= 1 and n >= 1:
            fsub = F[sy:sy + m, sx:sx + n]
            msub = M[sy:sy + m, sx:sx + n] != 0
            bsub = B[dy:dy + m, dx:dx + n]
            rr = blend(fsub[:, :, :3], bsub, p['code'])
            fill, o = p['fill'], p['opacity']
            t = tdiv(bsub * (255 - fill) + rr * fill, 255)
            d = (t * o + bsub * (255 - o)) >> 8
            D[dy:dy + m, dx:dx + n] = np.where(msub[:, :, None], d, D[dy:dy + m, dx:dx + n])
            white = np.array([255, 255, 255, 0], dtype=I)
            fsub[...] = np.where(msub[:, :, None], fsub, white)
    return [rows_out(D, pitch, dest), rows_out(F, fpitch, flo),
            np.array(rect if rect else [-1, -1, -1, -1], dtype=np.int32)]


# Strokes ---------------------------------------------------------------

class StrokeCase:
    """A mouse path of one tool: the dab at its first point, then a walk to
    each next point, pixel by pixel in plain Python."""

    def __init__(self, p, r):
        self.p = p
        w, h, pitch = p['w'], p['h'], p['pitch']
        self.w, self.h = w, h
        n = pitch * h
        self.flat = [r.take(n) for _ in range(4)]  # working, base, buffer, history
        self.W = p['mask']
        self.flags = r.take(self.W * self.W)
        self.values = r.take(self.W * self.W)
        self.sel = r.take(w * h).reshape(h, w) if p.get('sel') else None
        self.work, self.base, self.buf, self.hist = [pixels(f.copy(), w, h, pitch, 3) for f in self.flat]
        self.scale = float(p.get('scale', 0.0))
        self.marker = int(p.get('marker', 0))
        self.rect = None
        self.points = []
        self.offset = 0.0

    def eligible(self, x, y):
        return 0 <= x < self.w and 0 <= y < self.h and (self.sel is None or self.sel[y, x] != 0)

    def touch(self, x, y):
        r = self.rect
        self.rect = [x, y, x + 1, y + 1] if r is None else [min(r[0], x), min(r[1], y), max(r[2], x + 1), max(r[3], y + 1)]

    def pixel(self, x, y, wt):
        if not self.eligible(x, y):
            return
        p, tool = self.p, self.p['tool']
        W, B, U, Hh = self.work[y, x], self.base[y, x], self.buf[y, x], self.hist[y, x]
        c = colour_bytes(p['colour'])
        o = p['opacity']
        if tool in ('brush', 'clone'):
            if tool == 'clone':
                sx, sy = x - p['dx'], y - p['dy']
                if not (0 <= sx < self.w and 0 <= sy < self.h):
                    return
                c = self.base[sy, sx].copy()
            for k in range(3):
                rr = int(blend(c[k], B[k], p['code']))
                v = (rr * wt + int(U[k]) * (255 - wt)) // 255
                W[k] = (int(B[k]) * (255 - o) + v * o) >> 8
                U[k] = v
        elif tool == 'eraser':
            for k in range(3):
                b, u, hh, ck = int(B[k]), int(U[k]), int(Hh[k]), int(c[k])
                if p['mode'] == 1:
                    W[k] = (b * (255 - wt) + hh * wt) // 255 if p['history'] else (ck * wt + b * (255 - wt)) >> 8
                else:
                    v = (hh * wt + u * (255 - wt)) // 255 if p['history'] else (ck * wt + u * (255 - wt)) >> 8
                    W[k] = (b * (255 - o) + v * o) >> 8
                    U[k] = v
        elif tool == 'spotheal':
            sx, sy = x - p['dx'], y - p['dy']
            if not (0 <= sx < self.w and 0 <= sy < self.h):
                return
            for k in range(3):
                W[k] = (int(self.base[sy, sx][k]) * wt + int(W[k]) * (255 - wt)) // 255
        elif tool in ('dodge', 'burn'):
            for k in range(3):
                b, rr, ck = int(B[k]), int(U[k]), int(c[k])
                a = (ck * wt + rr * (255 - wt)) // 255 if tool == 'dodge' else (rr * (255 - wt)) // 255
                U[k] = a
                if p['range'] == 0:
                    if tool == 'dodge':
                        out = (b * 127 + a * 128) >> 8
                    elif b < 128:
                        out = 0
                    else:
                        t = ((255 - b) * 255) // b
                        out = ((255 - t) * b + t * a) >> 8
                else:
                    if tool == 'burn':
                        out = (b * 127 + a * 128) >> 8
                    elif b > 128:
                        out = 255
                    else:
                        t = (b * 255) // (255 - b)
                        out = ((255 - t) * b + t * a) >> 8
                W[k] = min(max(out, 0), 255)
        self.touch(x, y)

    # Step 1 and the stamping of the walks.
    def cells(self, left, top, rows, cols, stride, weight_of, upward=False):
        for r in range(rows):
            y = top - r if upward else top + r
            for c in range(cols):
                i = r * stride + c
                if self.flags[i]:
                    self.pixel(left + c, y, weight_of(int(self.values[i])))

    def whole_dab_tool(self):
        return self.p['tool'] == 'spotheal' or (self.p['tool'] == 'eraser' and self.p['mode'] == 1)

    def D(self):
        return 1 if self.W == 2 else self.W

    def dab_at(self, x, y):
        W = self.W
        if self.whole_dab_tool():
            self.cells(x - W // 2, y - W // 2, W, W, W, lambda v: v)
            return
        D = self.D()
        if D == 1:
            single = int(self.values[0]) if self.p['tool'] in ('dodge', 'burn') else self.p['flow']
            self.cells(x, y, 1, 1, 1, lambda v: single)
        else:
            self.cells(x - D // 2, y - D // 2, W, D, D, lambda v: v)

    def ddab(self, left, top, factor, single, F):
        D = self.D()
        if D == 1:
            self.cells(left, top, 1, 1, 1, lambda v: int(F(single) * F(factor)))
        else:
            self.cells(left, top, self.W, D, D, lambda v: int(F(v) * F(factor)))

    def ends(self, x0, y0, x1, y1):
        ax, ay, bx, by = (x1, y1, x0, y0) if x1 < x0 else (x0, y0, x1, y1)
        cx = lambda v: min(max(v, 0), self.w - 1)
        cy = lambda v: min(max(v, 0), self.h - 1)
        return cx(ax), cy(ay), cx(bx), cy(by)

    # Step 2.
    def walk_aa(self, x0, y0, x1, y1):
        tool = self.p['tool']
        F = float if tool in ('brush', 'dodge', 'burn') else np.float32
        ax, ay, bx, by = self.ends(x0, y0, x1, y1)
        D = self.D()
        half = D // 2
        single = self.p['strength'] if tool in ('dodge', 'burn') else self.p['flow']
        if ax == bx:
            self.marker = 5
            step = 1 if by >= ay else -1
            for k in range(abs(by - ay)):
                self.ddab(ax - half, ay + step * k - half, self.scale, single, F)
            return
        if ay == by:
            self.marker = 0
            for k in range(bx - ax):
                self.ddab(ax + k - half, ay - half, self.scale, single, F)
            return
        s = F(by - ay) / F(bx - ax)
        extra = 0
        if self.marker == 5 and x1 < x0:
            extra = 1
            self.marker = 0
        if abs(by - ay) == bx - ax:
            self.scale = float(F(1) - abs(s) * F(0.25))
            sign = -1 if s < 0 else 1
            for k in range(bx - ax + extra):
                self.cells(ax - half + k, ay - half + sign * k, self.W, self.W, self.W, lambda v: v,
                           upward=(D == 1 and s < 0))
        elif abs(s) >= 1:
            self.scale = float(F(1) - F(1) / (F(4) * abs(s)))
            step = F(1) / abs(s)
            x = F(ax)
            d = 1 if by > ay else -1
            for k in range(abs(by - ay) + extra):
                row = ay + d * k
                i = int(x)
                f = F(x - F(i))
                self.ddab(i - half, row - half, F(1) - f, single, F)
                self.ddab(i + 1 - half, row - half, f, single, F)
                x = F(x + step)
        else:
            self.scale = float(F(1) - abs(s) * F(0.25))
            y = F(ay)
            for k in range(bx - ax + extra):
                i = int(y)
                f = F(y - F(i))
                self.ddab(ax + k - half, i - half, F(1) - f, single, F)
                self.ddab(ax + k - half, i + 1 - half, f, single, F)
                y = F(y + s)

    # Step 3 (Pencil, Spot Healing, Block).
    def plain_points(self, ax, ay, bx, by, count):
        f32 = np.float32
        dx, dy = bx - ax, by - ay
        if dx >= abs(dy):
            s = f32(0) if dx == 0 else f32(dy) / f32(dx)
            y = f32(ay)
            for k in range(count):
                yield ax + k, int(y + f32(0.5))
                y = f32(y + s)
        else:
            d = 1 if dy > 0 else -1
            s = f32(dx) / f32(abs(dy))
            x = f32(ax)
            for k in range(count):
                yield int(x + f32(0.5)), ay + d * k
                x = f32(x + s)

    def walk_plain(self, x0, y0, x1, y1):
        ax, ay, bx, by = self.ends(x0, y0, x1, y1)
        W = self.W
        for x, y in list(self.plain_points(ax, ay, bx, by, max(bx - ax, abs(by - ay)))):
            self.cells(x - W // 2, y - W // 2, W, W, W, lambda v: v)

    def block(self, x0, y0, x1, y1):
        c = colour_bytes(self.p['colour'])
        for y in range(max(y0, 0), min(y1, self.h - 1) + 1):
            for x in range(max(x0, 0), min(x1, self.w - 1) + 1):
                if self.sel is not None and not self.sel[y, x]:
                    continue
                self.work[y, x] = self.hist[y, x] if self.p['history'] else c
                self.touch(x, y)

    def block_walk(self, x0, y0, x1, y1):
        h = self.p['half']
        ax, ay, bx, by = self.ends(x0, y0, x1, y1)
        if ax == bx:
            self.block(ax - h, min(ay, by) - h, ax + h, max(ay, by) + h)
        elif ay == by:
            self.block(ax - h, ay - h, bx + h, ay + h)
        else:
            for x, y in list(self.plain_points(ax, ay, bx, by, max(bx - ax, abs(by - ay)) + 1)):
                self.block(x - h, y - h, x + h, y + h)

    # The spaced walk of large dabs (Step 4): the whole dab at the press, then
    # dabs at the spacing along the meter's step walk toward each point.
    def spaced_start(self, x, y):
        self.points = [(x, y, float(x), float(y))]
        self.offset = 0.0
        W = self.W
        self.cells(x - W // 2, y - W // 2, W, W, W, lambda v: v)

    @staticmethod
    def step_walk():
        """The meter's walk: direction and slope from the first segment it is
        asked about; None once the target is nearer than the step."""
        st = {}

        def walk(cur, tgt, step):
            if not st:
                dx, dy = tgt[2] - cur[2], tgt[3] - cur[3]
                st['slope'] = dy / dx if dx != 0.0 else 0.0
                st['sx'] = 1.0 if dx >= 0.0 else -1.0
                st['sy'] = 1.0 if dy >= 0.0 else -1.0
                if dx == 0.0:
                    st['kind'] = 4
                elif dy == 0.0:
                    st['kind'] = 0
                elif abs(dx) == abs(dy):
                    st['kind'] = 1
                else:
                    st['kind'] = 2 if abs(st['slope']) < 1.0 else 3
            dist = math.sqrt((tgt[2] - cur[2]) * (tgt[2] - cur[2]) + (tgt[3] - cur[3]) * (tgt[3] - cur[3]))
            if not math.isfinite(step) or dist < step:
                return None
            sx, sy, slope, kind = st['sx'], st['sy'], st['slope'], st['kind']
            nx, ny = cur[2], cur[3]
            if kind == 0:
                nx += sx * step
            elif kind == 4:
                ny += sy * step
            elif kind == 1:
                nx += sx * step / 1.414
                ny += (sx if slope >= 0 else -sx) * step / 1.414
            else:
                shallow = kind == 2
                while True:
                    if shallow:
                        nx += sx
                        ny += slope * sx
                    else:
                        ny += sy
                        nx += sy / slope if slope != 0 else 0.0
                    ddx, ddy = nx - cur[2], ny - cur[3]
                    if ddx * ddx + ddy * ddy >= step * step:
                        break
                    if shallow and ((nx >= tgt[2]) if sx > 0 else (nx <= tgt[2])):
                        break
                    if not shallow and ((ny >= tgt[3]) if sy > 0 else (ny <= tgt[3])):
                        break
            return (int(nx + 0.5), int(ny + 0.5), nx, ny)

        return walk

    def spaced(self, x, y):
        cur = (x, y, float(x), float(y))
        spacing = float(self.p['spacing'])
        frm = self.points[-1]
        dist = lambda a, b: float(np.hypot(b[2] - a[2], b[3] - a[3]))
        d = dist(frm, cur) + self.offset
        if spacing > d:
            self.offset = d
            self.points.append(cur)
            return
        at, stamped, prev = frm, False, (frm[0], frm[1])
        step = spacing - self.offset
        bound = d / spacing + 2.0
        walk = self.step_walk()
        k = 0.0
        while k < bound:
            c = walk(at, cur, step)
            if c is None:
                break
            self.points = [c]
            self.offset = 0.0
            if not stamped or (c[0], c[1]) != prev:
                self.dab_at(c[0], c[1])
            stamped, prev, at, step = True, (c[0], c[1]), c, spacing
            k += 1
        self.points.append(cur)
        self.offset = dist(at, cur)

    def run(self):
        path = self.p['path']
        if self.p.get('spacing') is not None:
            rects = []
            for i, (x, y) in enumerate(path):
                self.rect = None
                if i == 0:
                    self.spaced_start(x, y)
                else:
                    self.spaced(x, y)
                rects += self.rect or [0, 0, 0, 0]
            pitch = self.p['pitch']
            return [rows_out(self.work, pitch, self.flat[0]), rows_out(self.buf, pitch, self.flat[2]),
                    np.array(rects, dtype=np.int32)]
        rects = []
        for i, (x, y) in enumerate(path):
            self.rect = None
            tool = self.p['tool']
            if tool == 'block':
                h = self.p['half']
                if i == 0:
                    self.block(x - h, y - h, x + h - 1, y + h - 1)
                else:
                    self.block_walk(path[i - 1][0], path[i - 1][1], x, y)
            elif i == 0:
                self.dab_at(x, y)
            elif self.whole_dab_tool():
                self.walk_plain(path[i - 1][0], path[i - 1][1], x, y)
            else:
                self.walk_aa(path[i - 1][0], path[i - 1][1], x, y)
            rects += self.rect or [0, 0, 0, 0]
        pitch = self.p['pitch']
        return [rows_out(self.work, pitch, self.flat[0]), rows_out(self.buf, pitch, self.flat[2]),
                np.array(rects, dtype=np.int32)]


def op_strokes(p, r):
    out = []
    for case in p['cases']:
        out += StrokeCase(case, r).run()
    return out


# Filters ---------------------------------------------------------------

def sel_region(p, mask, w, h):
    """The selected pixels of the box at its origin within the image, or None."""
    s = p.get('sel')
    if not s:
        return None
    l, t = max(s['x'], 0), max(s['y'], 0)
    rr, bb = min(s['x'] + s['w'], w), min(s['y'] + s['h'], h)
    out = np.zeros((h, w), dtype=bool)
    if rr > l and bb > t:
        out[t:bb, l:rr] = mask[t:bb, l:rr] != 0
    return out, (l, t, rr, bb)


def trunc_clamp(v):
    return np.clip(np.trunc(v), 0, 255).astype(I)


def point_filter(name, p, P):
    v = P[:, :, :3]
    if name == 'dodge':
        return trunc_clamp(255.0 * np.power(v / 255.0, 1.0 / p['gamma']))
    if name == 'vivify':
        c, br = p['contrast'], p['brightness']
        return trunc_clamp(c * v + (br + 127.0 - 127.0 * c))
    if name == 'greyen':
        g = trunc_clamp(0.30 * P[:, :, 2] + 0.59 * P[:, :, 1] + 0.11 * P[:, :, 0])
        return np.repeat(g[:, :, None], 3, axis=2)
    if name == 'binarize':
        m = (P[:, :, 0] + P[:, :, 1] + P[:, :, 2]) // 3
        return np.repeat(np.where(m < 128, 0, 255)[:, :, None], 3, axis=2)
    if name == 'opposite':
        return 255 - v
    if name == 'deceptive':
        b = P[:, :, 0]
        table = [  # upper bound, blue, green, red
            (32, lambda b: 0x40 + 0 * b, 0, 0), (64, lambda b: (0x40 - b) * 8, 0x40, 0),
            (96, lambda b: 0x40 + 0 * b, 0x80, 0), (128, lambda b: 0x40 + 0 * b, 0x80, 0),
            (160, lambda b: (b - 0x80) * 8, 0xC0, 0x80), (192, lambda b: (0xC0 - b) * 8, 0x80, 0xC0),
            (224, lambda b: (b + 0x40) * 8, 0xC0, 0xFF), (255, lambda b: 0xC0 + 0 * b, 0xFF, 0xF8)]
        out = np.zeros_like(v)
        lo = -1
        for hi, fb, g, rd in table:
            sel = (b > lo) & (b <= hi)
            out[sel] = np.stack([fb(b[sel]) & 255, np.full(sel.sum(), g), np.full(sel.sum(), rd)], axis=1)
            lo = hi
        return out
    if name == 'scale':
        out = v.copy()
        ch = p['channel']
        out[:, :, ch] = np.clip((v[:, :, ch] * p['percent']) // 100, 0, 255)
        return out
    raise SystemExit('unknown filter ' + name)


def op_filter(p, r):
    name = p['filter']
    w, h, pitch, bpp = p['w'], p['h'], p['pitch'], p['bpp']
    flat = r.take(pitch * h)
    mask = r.take(w * h).reshape(h, w)
    P = pixels(flat.copy(), w, h, pitch, bpp)
    sel = sel_region(p, mask, w, h)
    rect = [0, 0, w, h]
    if name in ('dodge', 'vivify', 'greyen', 'binarize', 'opposite', 'deceptive', 'scale'):
        new = point_filter(name, p, P)
        if sel is None:
            P[:, :, :3] = new
        else:
            S = sel[0]
            P[:, :, :3] = np.where(S[:, :, None], new, P[:, :, :3])
            rect = box_of(S)
    else:
        rect = neighbourhood(name, p, P, sel)
    return [rows_out(P, pitch, flat), np.array(rect, dtype=np.int32)]


def op_filters(p, r):
    """Several filter cases, their inputs one after the other."""
    out = []
    for case in p['cases']:
        out += op_filter(case, r)
    return out


def box_of(S):
    ys, xs = np.nonzero(S)
    if len(xs) == 0:
        return [0, 0, 0, 0]
    return [xs.min(), ys.min(), xs.max() + 1, ys.max() + 1]


def neighbourhood(name, p, P, sel):
    """The in-place scans, pixel by pixel, exactly in the stated orders."""
    h, w = P.shape[0], P.shape[1]
    V = P[:, :, :3]
    touched = np.zeros((h, w), dtype=bool)
    S = sel[0] if sel else None
    l, t, rr, bb = sel[1] if sel else (0, 0, w, h)

    def take(x, y):
        if S is None:
            return True
        if not S[y, x]:
            return False
        touched[y, x] = True
        return True

    def emboss(x, y, qx, qy):
        V[y, x] = np.clip(np.maximum(np.abs(V[y, x] - V[qy, qx] + 128), 68), 0, 255)

    def mean(x, y, x0, x1, y0, y1):
        blk = V[y0:y1 + 1, x0:x1 + 1].reshape(-1, 3)
        V[y, x] = blk.sum(axis=0) // len(blk)

    if name == 'sharpen':
        a = p['amount']
        for y in range(t, min(bb, h - 1)):
            for x in range(l, min(rr, w - 1)):
                if take(x, y):
                    V[y, x] = trunc_clamp(V[y, x] + a * (V[y, x] - V[y + 1, x + 1]))
    elif name == 'convex':
        for y in range(t, min(bb, h - 1)):
            for x in range(l, min(rr, w - 1)):
                if take(x, y):
                    emboss(x, y, x + 1, y + 1)
        if h >= 2 and bb == h:
            for x in range(l, rr):
                if take(x, h - 1):
                    V[h - 1, x] = V[h - 2, x]
        if w >= 2 and rr == w:
            for y in range(t, bb):
                if take(w - 1, y):
                    V[y, w - 1] = V[y, w - 2]
    elif name == 'concave':
        if S is None:
            for y in range(h - 1, 0, -1):
                for x in range(w - 1, 0, -1):
                    emboss(x, y, x - 1, y - 1)
        else:
            for x in range(rr - 1, max(l, 1) - 1, -1):
                for y in range(bb - 1, max(t, 1) - 1, -1):
                    if take(x, y):
                        emboss(x, y, x - 1, y - 1)
        if h >= 2 and t == 0:
            for x in range(l, rr):
                if take(x, 0):
                    V[0, x] = V[1, x]
        if w >= 2 and l == 0:
            for y in range(t, bb):
                if take(0, y):
                    V[y, 0] = V[y, 1]
    elif name == 'softness':
        if S is None:
            if h >= 2 and w >= 3:
                for x in range(1, w - 1):
                    mean(x, h - 1, x - 1, x + 1, h - 2, h - 1)
                for x in range(1, w - 1):
                    mean(x, 0, x - 1, x + 1, 0, 1)
            if h >= 3 and w >= 2:
                for y in range(1, h - 1):
                    mean(0, y, 0, 1, y - 1, y + 1)
                for y in range(1, h - 1):
                    mean(w - 1, y, w - 2, w - 1, y - 1, y + 1)
            if h >= 3 and w >= 3:
                for y in range(1, h - 1):
                    for x in range(1, w - 1):
                        mean(x, y, x - 1, x + 1, y - 1, y + 1)
        else:
            if rr > l and bb > t:
                for y in range(t + 1, bb - 1):
                    for x in range(l + 1, rr - 1):
                        if S[y, x] and 1 <= x < w - 1 and 1 <= y < h - 1:
                            mean(x, y, x - 1, x + 1, y - 1, y + 1)
                            touched[y, x] = True

                def ring(x, y):
                    if not S[y, x]:
                        return
                    xe, ye = x in (0, w - 1), y in (0, h - 1)
                    if xe and ye:
                        return
                    if not xe and not ye:
                        mean(x, y, x - 1, x + 1, y - 1, y + 1)
                    elif ye:
                        if h < 2 or w < 3:
                            return
                        y0 = 0 if y == 0 else h - 2
                        mean(x, y, x - 1, x + 1, y0, y0 + 1)
                    else:
                        if h < 3 or w < 2:
                            return
                        x0 = 0 if x == 0 else w - 2
                        mean(x, y, x0, x0 + 1, y - 1, y + 1)
                    touched[y, x] = True
                for x in range(l, rr):
                    ring(x, bb - 1)
                if bb - 1 > t:
                    for x in range(l, rr):
                        ring(x, t)
                for y in range(t + 1, bb - 1):
                    ring(l, y)
                if rr - 1 > l:
                    for y in range(t + 1, bb - 1):
                        ring(rr - 1, y)
    else:
        raise SystemExit('unknown filter ' + name)
    return [0, 0, w, h] if S is None else box_of(touched)


def main():
    op, params, src, dst = sys.argv[1:5]
    p = json.loads(params)
    outs = globals()['op_' + op](p, Reader(src))
    with open(dst, 'wb') as f:
        for o in outs:
            a = np.asarray(o)
            f.write(a.astype(np.int32 if a.dtype == np.int32 else np.uint8).tobytes())


if __name__ == '__main__':
    main()
