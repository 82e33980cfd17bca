#!/usr/bin/env python3
"""Writes fuzz seeds of the resource manager from a packed table: the entry
count byte, the index, then the payload area (fuzz/resource_manager_fuzzer.cc);
one seed of the whole table, one with its index repeated past 65535 entries.

  fuzz_seed.py TABLEDIR SEEDDIR
"""
import sys
from pathlib import Path

table, seeds = Path(sys.argv[1]), Path(sys.argv[2])
seeds.mkdir(parents=True, exist_ok=True)
index = (table / "sample.index").read_bytes()
payload = (table / "sample.payload").read_bytes()
count = len(index) // 16
(seeds / "sample").write_bytes(bytes([count]) + index + payload)
(seeds / "sample_repeated").write_bytes(bytes([0xFF, count]) + index + payload)
