#!/usr/bin/env python3
"""Two things a window manager or a user's eye would do to an X11 window, for the desktop test:
  x11_window.py close ID     asks it to close (WM_DELETE_WINDOW), as a title bar's close button does
  x11_window.py colours ID   prints how many different colours a grid of its pixels shows
  x11_window.py rows ID      prints the size, then the colour of each row's middle pixel that differs
                             from the row above (RRGGBB@row), top to bottom
"""
import ctypes
import ctypes.util
import sys


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]


class Attributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("pad", ctypes.c_char * 256)]


def library():
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
    x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(Attributes)]
    x.XGetImage.restype = ctypes.c_void_p
    x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                            ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x.XGetPixel.restype = ctypes.c_ulong
    x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x


def close(x, display, window):
    event = Event()
    event.client.type = 33  # ClientMessage
    event.client.window = window
    event.client.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.client.format = 32
    event.client.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x.XFlush(display)


def colours(x, display, window):
    a = Attributes()
    x.XGetWindowAttributes(display, window, ctypes.byref(a))
    image = x.XGetImage(display, window, 0, 0, a.width, a.height, 0xFFFFFFFF, 2)  # ZPixmap
    if not image:
        return 0
    seen = set()
    for y in range(0, a.height, 4):
        for xx in range(0, a.width, 4):
            seen.add(x.XGetPixel(image, xx, y))
    return len(seen)


def rows(x, display, window):
    a = Attributes()
    x.XGetWindowAttributes(display, window, ctypes.byref(a))
    image = x.XGetImage(display, window, 0, 0, a.width, a.height, 0xFFFFFFFF, 2)  # ZPixmap
    out, last = ["%dx%d" % (a.width, a.height)], None
    for y in range(a.height):
        p = x.XGetPixel(image, a.width // 2, y) & 0xFFFFFF if image else 0
        if p != last:
            out.append("%06x@%d" % (p, y))
            last = p
    return " ".join(out)


def main():
    x = library()
    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("x11_window.py: no display")
    window = int(sys.argv[2], 0)
    if sys.argv[1] == "close":
        close(x, display, window)
    elif sys.argv[1] == "rows":
        print(rows(x, display, window))
    else:
        print(colours(x, display, window))
    x.XCloseDisplay(display)


main()
