#!/usr/bin/env python3
"""Prints the records of a master file, archive index or coin file one per line, fields
separated by "|", so that tests can compare what is on disk with what the screens showed.

  records.py master FILE   count|denomination|variety|face value|first year|file name
  records.py coins FILE    date|variety|grade|quantity|value|cost
  records.py totals FILE   the file's cost and value totals (quantity x cost, quantity x
                           value, summed in single precision) as "cost value", 2 decimals
  records.py value COINMSTR  the totals of every coin file the master file names (records
                           1 to its record count), one "cost value" line each, then the
                           grand totals (the file totals summed in single precision)

Text fields keep their padding; reals print with repr of their single-precision value
rounded to 6 significant digits, so 0.5 prints as 0.5 and 12.3 as 12.3.
"""
import os
import struct
import sys


def real(raw):
    return format(struct.unpack("<f", raw)[0], ".6g")


def text(raw):
    return raw.decode("cp437")


def master(data):
    for at in range(0, len(data) - len(data) % 68, 68):
        r = data[at:at + 68]
        count = struct.unpack("<h", r[0:2])[0]
        print("|".join([str(count), text(r[2:22]), text(r[22:52]), real(r[52:56]),
                        text(r[56:60]), text(r[60:68])]))


def coins(data):
    for at in range(0, len(data) - len(data) % 40, 40):
        r = data[at:at + 40]
        quantity = struct.unpack("<h", r[30:32])[0]
        print("|".join([text(r[0:8]), text(r[8:28]), text(r[28:30]), str(quantity),
                        real(r[32:36]), real(r[36:40])]))


def single(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def file_totals(data):
    cost = value = 0.0
    for at in range(0, len(data) - len(data) % 40, 40):
        quantity, v, c = struct.unpack("<hff", data[at + 30:at + 40])
        cost = single(cost + quantity * c)
        value = single(value + quantity * v)
    return cost, value


def totals(data):
    cost, value = file_totals(data)
    print(f"{cost:.2f} {value:.2f}")


def collection(data, folder):
    grand_cost = grand_value = 0.0
    for at in range(0, len(data) - len(data) % 68, 68):
        r = data[at:at + 68]
        count = struct.unpack("<h", r[0:2])[0]
        name = text(r[60:68]).rstrip(" ")
        with open(os.path.join(folder, name), "rb") as f:
            cost, value = file_totals(f.read(max(count, 0) * 40))
        print(f"{cost:.2f} {value:.2f}")
        grand_cost = single(grand_cost + cost)
        grand_value = single(grand_value + value)
    print(f"{grand_cost:.2f} {grand_value:.2f}")


def main():
    folder = os.path.dirname(sys.argv[2]) if len(sys.argv) == 3 else ""
    kinds = {"master": (master, 68), "coins": (coins, 40), "totals": (totals, 40),
             "value": (lambda data: collection(data, folder), 68)}
    if len(sys.argv) != 3 or sys.argv[1] not in kinds:
        sys.exit(__doc__)
    show, size = kinds[sys.argv[1]]
    with open(sys.argv[2], "rb") as f:
        data = f.read()
    if len(data) % size:
        print(f"records.py: {sys.argv[2]} is {len(data)} bytes, not whole records",
              file=sys.stderr)
        sys.exit(1)
    show(data)


main()
