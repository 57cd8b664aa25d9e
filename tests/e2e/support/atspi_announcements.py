"""Prints what an application announces to assistive technology, as a
screen reader hears it over AT-SPI: one JSON line per announcement event
({"text": ...}). Run on the desktop of the program, with its session bus.

    atspi_announcements.py APPLICATION-NAME
"""
import json
import sys

import pyatspi


def main():
    wanted = sys.argv[1]

    def heard(event):
        try:
            if event.source.getApplication().name != wanted:
                return
        except Exception:
            return
        print(json.dumps({"text": str(event.any_data)}), flush=True)

    pyatspi.Registry.registerEventListener(heard, "object:announcement")
    pyatspi.Registry.start()


if __name__ == "__main__":
    main()
