#!/usr/bin/python3
"""scripts/plot's reading of what the command-line host writes, case by
case: date channels in a panel of their own, "Sec" a time unit, sinks of
one value per packet over the packet number, no line back where x goes
back.

usage: plot_cases.py <repository>
"""
import importlib.machinery
import importlib.util
import json
import math
import os
import sys
import tempfile


def load(repository):
    path = os.path.join(repository, "scripts", "plot")
    loader = importlib.machinery.SourceFileLoader("plot", path)
    spec = importlib.util.spec_from_loader("plot", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


def main():
    plot = load(sys.argv[1])
    failures = []

    def expect(what, got, want):
        same = got == want or (isinstance(got, list) and isinstance(want, list) and len(got) == len(want) and all(
            (isinstance(a, float) and math.isnan(a) and isinstance(b, float) and math.isnan(b)) or a == b
            for a, b in zip(got, want)))
        if not same:
            failures.append("%s: got %r, want %r" % (what, got, want))

    with tempfile.TemporaryDirectory() as folder:
        # A dBase table's date column beside a number: the date goes to a panel of its own.
        csv_path = os.path.join(folder, "dates.csv")
        with open(csv_path, "w", encoding="utf-8") as f:
            f.write("DAY,N\n,\n3915993600,1\n3155760000,2\n")
        series = plot.read_csv(csv_path)
        expect("date channel", [(s.name, s.date, plot.panel(s)) for s in series],
               [("DAY", True, "(date)"), ("N", False, "")])
        # TEAC's time unit.
        teac = os.path.join(folder, "teac.csv")
        with open(teac, "w", encoding="utf-8") as f:
            f.write("Time,CH1\nSec,V\n0,1\n0.5,2\n")
        series = plot.read_csv(teac)
        expect("Sec is a time unit", [(s.name, s.x, s.xunit) for s in series], [("CH1", [0.0, 0.5], "Sec")])
        # A sink of one value per packet, every packet starting at 0.
        sinks = os.path.join(folder, "sinks.json")
        with open(sinks, "w", encoding="utf-8") as f:
            json.dump({"sinks": [{"name": "frequency", "xUnit": "s", "yUnit": "Hz", "channelNames": ["1"],
                                  "packetValues": [1, 1, 1], "xStarts": [0, 0, 0], "xDeltas": [1, 1, 1],
                                  "values": [[125, 125, 126]]}]}, f)
        series = plot.read_json(sinks)
        expect("one value per packet", [(s.x, s.xunit) for s in series], [([1, 2, 3], "packet")])
    # Packets that overlap in x: the line breaks where x goes back.
    x, y = plot.broken_where_x_goes_back([0, 1, 2, 1, 2], [5, 6, 7, 8, 9])
    expect("x going back", x, [0, 1, 2, math.nan, 1, 2])
    expect("y at the break", y, [5, 6, 7, math.nan, 8, 9])
    for f in failures:
        print(f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
