#!/usr/bin/env python3
"""The layout of the two default skins, written out as skinc sources.

    skins.py OUTDIR      writes OUTDIR/default.xml (the screens, "Morlenta_1.0") and
                         OUTDIR/dialogs.xml (the GPS, message and About dialogs)

Every screen comes in three variants, chosen by the framework as the widest one that fits the work
area on a device its "Devices" suit:

    <Form>              Pocket PC portrait, 240 x 268 (240 x 320 screen without the two bars)
    <Form>_Landscape    Pocket PC landscape, 320 x 188 (320 x 240 screen)
    <Form>_Smartphone   Smartphone, 240 x 266

The skin lists the design resolutions 240 x 320 and 320 x 240, so a 480 x 640 or 640 x 480 screen
takes the same variants at scale 2 (sizes, fonts and widths doubled, pictures from the "_x2"
files). Templates (the insides of panels) are looked up the same way, so each template is small
enough to fit every work area and stretches with anchors.

The look: one flat palette (navy captions, blue actions, orange focus, white ground), dark text on
light ground for sunlight, DejaVu Sans (what "Tahoma" falls back to anyway).
"""
import os
import sys
from xml.sax.saxutils import quoteattr

# ---- palette and type ----
WHITE, PANEL, NAVY, BLUE, LIGHT = "#FFFFFF", "#EEF2F5", "#0B3D66", "#0B5FA5", "#E3EEF8"
ORANGE, INK, GREY, DARK = "#E8710A", "#111820", "#90A4AE", "#5C6B77"
SWATCH = {"white": 0, "panel": 1, "navy": 2, "blue": 3, "light": 4, "orange": 5, "ink": 6, "border": 7,
          "lightgrey": 8, "even": 9, "tooltip": 10, "green": 11, "red": 12, "amber": 13, "separator": 14,
          "dark": 15}
FACE = "DejaVu Sans"


def font(size, bold=0):
    return f"{size} {bold} 0 0 {FACE}"


F_BODY, F_BOLD, F_SMALL, F_TITLE = font(9), font(9, 1), font(8), font(9, 1)
F_BIG, F_MID, F_ZOOM, F_ARROW = font(14, 1), font(10, 1), font(16, 1), font(10, 1)


# ---- picture references: (stem, corners, stretch) ----
def swatch(name):
    i = SWATCH[name]
    return ("swatches", f"{i} 0 {i} 0 {i + 1} 1 {i + 1} 1", 1)


def nine(stem, size=9, border=4):
    """A nine-slice picture: borders drawn as they are, a one-pixel centre filled."""
    return (stem, f"0 0 {border} {border} {size - border} {size - border} {size} {size}", 1)


def whole(stem, w, h):
    """A picture without borders, stretched whole over a rectangle of another size."""
    return (stem, f"0 0 0 0 {w} {h} {w} {h}", 1)


# ---- properties ----
def pic(key, ref):
    stem, corners, stretch = ref
    return f'<picture key="{key}" stem="{stem}" corners="{corners}" stretch="{stretch}"/>'


def col(key, value):
    return f'<color key="{key}" value="{value}"/>'


def fnt(key, value):
    return f'<font key="{key}" value="{value}"/>'


def txt(key, value):
    return f"<text key={quoteattr(key)} value={quoteattr(value)}/>"


def num(key, value):
    return f'<int key="{key}" value="{value}"/>'


def pt(key, x, y):
    return f'<point key="{key}" x="{x}" y="{y}"/>'


def look(key, ref=None, face=None, colour=None):
    out = []
    if ref:
        out.append(pic(key, ref))
    if face:
        out.append(fnt(key, face))
    if colour:
        out.append(col(key, colour))
    return out


def button_looks(face=F_BOLD, prefix=""):
    """The six looks every push button shares."""
    return (look(prefix + "Normal", nine("btn_normal"), face, NAVY)
            + look(prefix + "NormalFocus", nine("btn_focus"), face, NAVY)
            + look(prefix + "Pressed", nine("btn_pressed"), face, WHITE)
            + look(prefix + "Highlighted", nine("btn_highlight"), face, NAVY)
            + look(prefix + "HighlightedFocus", nine("btn_highlight_focus"), face, NAVY)
            + look(prefix + "Disabled", nine("btn_disabled"), face, GREY))


def picture_looks(normal, pressed, disabled):
    """A button whose looks carry its picture (drawn at its own size)."""
    return look("Normal", normal) + look("Pressed", pressed) + look("Disabled", disabled)


def edit_looks():
    return ([pic("Normal", nine("edit_normal")), pic("NormalFocused", nine("edit_focus")),
             pic("Highlighted", nine("edit_normal")), pic("HighlightedFocused", nine("edit_focus")),
             pic("Disabled", nine("edit_disabled")), pic("Selection", swatch("blue")),
             fnt("Normal", F_BODY), col("Normal", INK), col("Disabled", GREY), col("Selection", WHITE),
             pt("BorderMin", 4, 3)])


def grid_looks(item_height):
    return ([pic("Normal", swatch("white")), num("ItemHeight", item_height),
             txt("KindScroll", "Scroll.Vertical"), num("ScrollWidth", 14), pt("ScrollBorderMin", 1, 1)]
            + look("ItemNormal", swatch("white"), F_BODY, INK)
            + look("ItemSelection", swatch("blue"), F_BOLD, WHITE)
            + look("ItemHighlight", swatch("light"), F_BODY, INK)
            + look("ItemSelectionHighlight", swatch("blue"), F_BOLD, WHITE)
            + look("HeaderNormal", swatch("navy"), F_BOLD, WHITE))


def frame(face=F_BODY, colour=INK, align="LEFT", ref=None, border=(4, 0), valign=None, text=None):
    out = look("Normal", ref, face, colour) + [col("Disabled", GREY), txt("HAlignment", align),
                                                pt("BorderMin", *border)]
    if valign:
        out.append(txt("VAlignment", valign))
    if text is not None:
        out.append(txt("Text", text))
    return out


def header(text=None):
    return frame(F_TITLE, WHITE, "LEFT", swatch("navy"), (6, 0), text=text) + [num("Ellipsis", 1)]


# ---- skin structure ----
class Control:
    def __init__(self, name, cls, rect, anchors=("MIN_SIDE", "MIN_SIDE"), props=(), z=None, auto=None):
        self.name, self.cls, self.rect, self.anchors, self.props, self.z = name, cls, rect, anchors, list(props), z
        self.auto = auto  # the automatic kind when the form builds it itself

    def xml(self):
        x, y, w, h = self.rect
        cls = f' class="{self.cls}"' if self.cls and not self.auto else ""
        lines = [f'    <control name="{self.name}"{cls}>', "      " + pt("Position", x, y),
                 "      " + pt("Size", w, h)]
        if self.anchors[0] != "MIN_SIDE":
            lines.append("      " + txt("AnchorX", self.anchors[0]))
        if self.anchors[1] != "MIN_SIDE":
            lines.append("      " + txt("AnchorY", self.anchors[1]))
        if self.z is not None:
            lines.append("      " + num("ZOrder", self.z))
        lines += ["      " + p for p in self.props]
        lines.append("    </control>")
        return "\n".join(lines)


def c(name, cls, x, y, w, h, ax="MIN_SIDE", ay="MIN_SIDE", props=(), z=None, auto=None):
    return Control(name, cls, (x, y, w, h), (ax, ay), props, z, auto)


class Form:
    def __init__(self, name, size, controls, props=(), autos=(), variant_of=None, devices=None,
                 comment=None):
        self.name, self.size, self.controls, self.props = name, size, controls, list(props)
        self.autos, self.variant_of, self.devices, self.comment = list(autos), variant_of, devices, comment

    def xml(self):
        v = f' variant-of="{self.variant_of}"' if self.variant_of else ""
        lines = [f"  <!-- {self.comment} -->"] if self.comment else []
        lines.append(f'  <form name="{self.name}"{v}>')
        lines.append("    " + pt("Size", *self.size))
        if self.devices == "S":
            lines.append("    " + pt("SizeNoButtons", *self.size))
        if self.devices:
            lines.append("    " + txt("Devices", self.devices))
        lines += ["    " + p for p in self.props]
        autos = self.autos + [(ctl.name, ctl.auto) for ctl in self.controls if ctl.auto]
        lines += [f'    <auto name="{n}" kind="{k}"/>' for n, k in autos]
        lines += [ctl.xml() for ctl in self.controls]
        lines.append("  </form>")
        return "\n".join(lines)


class Kind:
    def __init__(self, name, cls, props):
        self.name, self.cls, self.props = name, cls, props

    def xml(self):
        return "\n".join([f'  <kind name="{self.name}" class="{self.cls}">'] + ["    " + p for p in self.props]
                         + ["  </kind>"])


def skin_xml(name, kinds, forms, comment):
    out = ['<?xml version="1.0" encoding="utf-8"?>', f"<!-- {comment} Written by data/skins/skins.py. -->",
           f'<skin name="{name}" devices="PS">', '  <resolution width="240" height="320"/>',
           '  <resolution width="320" height="240"/>']
    out += [k.xml() for k in kinds]
    out += [f.xml() for f in forms]
    out.append("</skin>")
    return "\n".join(out) + "\n"


# ---- variants ----
PORTRAIT, LANDSCAPE, SMARTPHONE = (240, 268), (320, 188), (240, 266)
FILL = [num("StartPositionX", 3), num("StartPositionY", 3), pic("Background", swatch("white"))]
CENTRE = [num("StartPosition", 1), pic("Background", nine("edit_normal"))]


def variants(name, build, extra_props=(), autos=(), comment=None):
    """The three variants of a full-screen form; build(w, h, smartphone) gives its controls."""
    out = []
    for suffix, size, devices in (("", PORTRAIT, "P"), ("_Landscape", LANDSCAPE, "P"),
                                  ("_Smartphone", SMARTPHONE, "S")):
        w, h = size
        out.append(Form(name + suffix, size, build(w, h, devices == "S"), FILL + list(extra_props), autos,
                        name if suffix else None, devices, comment if not suffix else None))
    return out


def title(key):
    """The form window's title, set by a caption button that the form builds itself."""
    return c("btnTitle", None, 0, 0, 0, 0, props=[txt("Action", "CAPTION"), txt("Text", key)], auto="Auto.Button")


def menu():
    return c("menuMain", None, 0, 0, 0, 0)


def zoom_button(name, text, x, y, ax="MAX_SIDE", ay="MIN_SIDE"):
    return c(name, "button", x, y, 32, 32, ax, ay, button_looks(F_ZOOM) + [txt("Text", text)], z=2)


def track_props(main):
    props = [col("BackColor", WHITE), num("WidthSmall", 1), num("WidthBig", 2),
             pic("Pointer", whole("pointer", 20, 20)), pic("MarkTrack", whole("mark_track", 16, 16)),
             pic("MarkPushpin", whole("mark_pushpin", 16, 16)),
             pic("MarkDisconnect", whole("mark_disconnect", 16, 16)), pic("MarkPass", whole("mark_pass", 16, 16)),
             pic("MarkBreak", whole("mark_break", 16, 16))]
    # Runs between marks: distinct strong colours; run 0 (before the first mark) grey.
    runs = [DARK, BLUE, "#C62828", "#1E8E3E", "#6A1B9A", ORANGE, "#00838F", "#AD1457", "#283593", "#5D4037"]
    props += [col(f"Color{i}", v) for i, v in enumerate(runs)]
    if not main:  # the viewer: unchecked segments grey, checked ones by level from blue to red
        props[-10] = col("Color0", GREY)
        props += [col("Level0", "#1565C0"), col("Level1", "#F2A900"), col("Level2", "#C62828")]
    return props


# ---- the main skin ----
def ground(name, x, y, w, h, ref, ax="MIN_SIDE", ay="MIN_SIDE"):
    """A plain coloured area under the controls, built by the form itself."""
    return c(name, "frame", x, y, w, h, ax, ay, [pic("Normal", ref)], z=-1, auto="Auto.Frame")


def value(name, x, y, w, h, face, align, ax="MIN_SIDE"):
    """A value of the main screen: a left one inset from the screen's edge, a right one flush."""
    inset = (6, 0) if align == "LEFT" else (0, 0)
    return c(name, "frame", x, y, w, h, ax, props=frame(face, INK, align, None, inset, text="-")
             + [pt("BorderMax", 0, 0), num("Ellipsis", 1)])


def form_main(w, h, smartphone):
    land = w > h
    hb = 20 if land else 22
    ctl = [menu(), title("Morlenta"), c("frmHead", "frame", 0, 0, w, hb, "BOTH_SIDE", props=header())]
    if land:  # the values in a column on the left, the track on the right
        left = 126
        ctl += [ground("frmGround", 0, hb, left, h - hb, swatch("panel"), ay="BOTH_SIDE"),
                ground("frmRule", left - 1, hb, 1, h - hb, swatch("border"), ay="BOTH_SIDE"),
                value("frmSpeed", 0, hb + 2, left - 1, 28, font(13, 1), "LEFT"),
                value("frmHeight", 0, hb + 30, left - 1, 22, F_MID, "LEFT"),
                value("frmDistance", 0, hb + 52, left - 1, 20, F_BOLD, "LEFT"),
                value("frmDuration", 0, hb + 72, left - 1, 20, F_BOLD, "LEFT"),
                c("ctrlGPS", "button", 6, hb + 96, 40, 40, props=gps_state_props()),
                c("panelIndicator", "panel", 6, h - 28, 110, 22, ay="MAX_SIDE",
                  props=[txt("FormTemplate", "TplIndicator")] + indicator_pictures())]
        tx, ty, tw, th = left, hb, w - left, h - hb
    else:  # the values in a band under the caption, the track below
        band = 50
        ctl += [ground("frmGround", 0, hb, w, band, swatch("panel"), "BOTH_SIDE"),
                ground("frmRule", 0, hb + band, w, 1, swatch("border"), "BOTH_SIDE"),
                value("frmSpeed", 0, hb, 124, 30, F_BIG, "LEFT"),
                value("frmHeight", 124, hb, 72, 30, F_MID, "RIGHT", "BOTH_SIDE"),
                value("frmDistance", 0, hb + 30, 124, 20, F_BOLD, "LEFT"),
                value("frmDuration", 124, hb + 30, 72, 20, F_BOLD, "RIGHT", "BOTH_SIDE"),
                c("ctrlGPS", "button", w - 44, hb + 5, 40, 40, "MAX_SIDE", props=gps_state_props()),
                c("panelIndicator", "panel", 4, hb + band + 5, 110, 22,
                  props=[txt("FormTemplate", "TplIndicator")] + indicator_pictures(), z=2)]
        tx, ty, tw, th = 0, hb + band + 1, w, h - hb - band - 1
    ctl += [c("ctrlTrack", "custom", tx, ty, tw, th, "BOTH_SIDE", "BOTH_SIDE", props=track_props(True), z=0),
            zoom_button("btnZoomIn", "+", tx + tw - 36, ty + 4),
            zoom_button("btnZoomOut", "\u2212", tx + tw - 36, ty + 40),
            c("btnPushpin", "button", tx + tw - 36, ty + th - 36, 32, 32, "MAX_SIDE", "MAX_SIDE",
              picture_looks(whole("pin_normal", 32, 32), whole("pin_pressed", 32, 32),
                            whole("pin_disabled", 32, 32)), z=2),
            c("frmScale", "frame", tx + 6, ty + th - 22, 64, 18, ay="MAX_SIDE",
              props=frame(font(8, 1), INK, "CENTER", ("scalebar", "0 0 2 0 3 14 5 14", 1), (0, 0), "TOP"), z=2)]
    if smartphone:  # the digit keys zoom and the soft key pins: those buttons stay off the screen
        for b in ctl:
            if b.name in ("btnZoomIn", "btnZoomOut", "btnPushpin"):
                b.rect = (b.rect[0], b.rect[1], 0, 0)
    return ctl


def gps_state_props():
    ref = lambda stem: whole(stem, 40, 40)
    return (look("Pressed", nine("btn_highlight"))
            + [pic("UNKNOWN", ref("gps_unknown")), pic("NO_GPS", ref("gps_nogps")), pic("NO_DATA", ref("gps_nodata")),
               pic("NO_POSITION", ref("gps_noposition")), pic("POSITION", ref("gps_position")),
               pic("DGPS", ref("gps_dgps"))])


def indicator_pictures():
    ref = lambda stem: whole(stem, 22, 22)
    return [pic("Pushpin", ref("ind_pass")), pic("Break", ref("ind_break")), pic("SpeedUp", ref("ind_speedup")),
            pic("SlowDown", ref("ind_slowdown")), pic("Lift", ref("ind_lift")), pic("Slope", ref("ind_slope")),
            pic("Point", ref("ind_point"))]


def tpl_indicator():
    cells = ["picPushpin", "picBreak", "picSpeed", "picLift", "picPoint"]
    # The event pictures are the panel's (FormMain/panelIndicator); the template's own node holds them
    # too, for code that reads them from the panel's container.
    return Form("TplIndicator", (110, 22), [c(n, "picture", 22 * i, 0, 22, 22) for i, n in enumerate(cells)],
                indicator_pictures(), comment="The main screen's indicator strip: one cell per kind of event.")


def form_note(w, h, smartphone):
    bw = (w - 24) // 2
    return [menu(), title("Pushpin"),
            c("frmNoteLabel", "frame", 8, 6, w - 16, 22, "BOTH_SIDE",
              props=frame(F_BOLD, NAVY, "LEFT", None, (0, 0), text="Note_prompt"), auto="Auto.Frame"),
            c("edtNote", "edit", 8, 32, w - 16, 28, "BOTH_SIDE", props=edit_looks()),
            c("btnCancel", "button", 8, 70, bw, 30, props=button_looks() + [txt("Text", "Cancel")]),
            c("btnOk", "button", 16 + bw, 70, bw, 30, "BOTH_SIDE", props=button_looks() + [txt("Text", "Ok")])]


def form_list(w, h, smartphone):
    return [menu(), title("Analyse"),
            c("lstTracks", "grid", 0, 0, w, h, "BOTH_SIDE", "BOTH_SIDE", props=grid_looks(28) + [
                num("SizeWidth", 58), num("IconWidth", 26), pic("ItemEven", swatch("even")),
                pic("LineNormal", swatch("separator")), pic("LineEven", swatch("separator")),
                pic("LineSelected", swatch("blue")), pic("CurrentTrack", whole("icon_current", 20, 20)),
                pic("MainMemory", whole("icon_memory", 20, 20)), pic("StorageCard", whole("icon_card", 20, 20))])]


def cyclo_buttons(w):
    arrow = lambda t: button_looks(F_ARROW) + [txt("Text", t)]
    item = (look("Normal", nine("edit_normal"), F_BOLD, INK) + look("Pressed", nine("btn_pressed"), F_BOLD, WHITE)
            + look("Disabled", nine("edit_disabled"), F_BOLD, GREY) + [pt("BorderMin", 4, 0)])
    return [c("btnLeft", "button", 0, 0, 34, 30, props=arrow("\u25C0")),
            c("btnItem", "button", 36, 0, w - 72, 30, "BOTH_SIDE", props=item),
            c("btnRight", "button", w - 34, 0, 34, 30, "MAX_SIDE", props=arrow("\u25B6"))]


def tpl_cyclo(name, comment):
    return Form(name, (240, 30), cyclo_buttons(240), comment=comment)


def tpl_view_track():
    # No larger than the panel is in any variant (landscape with the points panel: 320 x 136): a
    # larger template would ask for more than the screen has, and a turned viewer would overflow.
    w, h = 240, 136
    level = lambda face: frame(face, INK, "LEFT", None, (0, 0))
    return Form("TplViewTrack", (w, h), [
        c("ctrlTrack", "custom", 0, 0, w, h, "BOTH_SIDE", "BOTH_SIDE", props=track_props(False), z=0),
        c("picMode", "picture", 4, 4, 20, 20, props=[pic("Picture", whole("mode_speed", 20, 20))], z=1),
        c("frmUnits", "frame", 26, 6, 70, 16, props=level(F_BOLD), z=1),
        c("ctrlLevels", "custom", 6, 28, 10, h - 66, ay="BOTH_SIDE", z=1),
        c("frmMaxLevel", "frame", 20, 26, 70, 14, props=level(F_SMALL), z=1),
        c("frmMinLevel", "frame", 20, h - 52, 70, 14, ay="MAX_SIDE", props=level(F_SMALL), z=1),
        zoom_button("btnZoomIn", "+", w - 36, 4),
        zoom_button("btnZoomOut", "\u2212", w - 36, 40),
        c("frmScale", "frame", 6, h - 22, 64, 18, ay="MAX_SIDE",
          props=frame(font(8, 1), INK, "CENTER", ("scalebar", "0 0 2 0 3 14 5 14", 1), (0, 0), "TOP"), z=2)],
        comment="The track viewer's drawing with its level bar, zoom buttons and scale.")


def form_view(w, h, smartphone):
    hb = 20 if w > h else 22
    pp = 32
    return [menu(), title("Track"),
            c("frmHead", "frame", 0, 0, w, hb, "BOTH_SIDE", props=header()),
            c("panelTrack_bigsize", "frame", 0, hb, w, h - hb, "BOTH_SIDE", "BOTH_SIDE"),
            c("panelTrack_smallsize", "frame", 0, hb, w, h - hb - pp, "BOTH_SIDE", "BOTH_SIDE"),
            c("panelTrack", "panel", 0, hb, w, h - hb, "BOTH_SIDE", "BOTH_SIDE",
              props=[txt("FormTemplate", "TplViewTrack")], z=1),
            c("panelPoints", "cyclobox", 0, h - pp + 1, w, pp - 2, "BOTH_SIDE", "MAX_SIDE",
              props=[txt("FormTemplate", "TplPoints"), pic("Background", swatch("panel"))], z=2),
            c("frmProgress", "frame", w // 2 - 60, hb + 40, 120, 18, "CENTER",
              props=frame(F_BOLD, NAVY, "CENTER", nine("edit_normal"), (0, 0)), z=3),
            c("pbStatus", "progress", w // 2 - 60, hb + 60, 120, 10, "CENTER",
              props=[pic("Background", nine("progress_bg")), pic("Progress", nine("progress_fill")),
                     num("Orientation", 3)], z=3),
            c("btnMode", "button", 2, hb + 2, 96, 24, z=3,  # no looks: the tap target over picMode and frmUnits
              auto="Auto.Button"),
            c("frmTooltip", "frame", 0, 0, 130, 60, props=frame(F_BODY, INK, "LEFT", nine("tooltip"), (4, 3), "TOP")
              + [num("Wrap", 1)], z=5),
            c("frmPointer", "frame", 0, 0, 24, 24, props=[pic("Normal", whole("target", 24, 24))], z=4)]


def form_statistics(w, h, smartphone):
    icon = lambda stem: whole(stem, 16, 16)
    return [menu(), title("Statistics"),
            c("lstValues", "grid", 0, 0, w, h, "BOTH_SIDE", "BOTH_SIDE", props=grid_looks(22) + [
                num("Indent", 6), num("ValueWidth", 64 if w <= 240 else 96), fnt("HeadFont", F_BOLD),
                pic("ItemEven", swatch("even")), pic("HeadBack", swatch("panel")),
                pic("LineNormal", swatch("separator")), pic("LineEven", swatch("separator")),
                pic("LineSelected", swatch("blue")), pic("LineHead", swatch("panel")),
                pic("Speed", icon("st_speed")), pic("Distance", icon("st_distance")), pic("Time", icon("st_time")),
                pic("Height", icon("st_height")), pic("Angle", icon("st_angle"))])]


def scroll_kinds():
    part = lambda text: button_looks(font(7, 1)) + [txt("Text", text)]
    return [Kind("Scroll.Vertical", "scrollbar", [num("Vertical", 1), num("MinButtonSize", 14),
                                                   num("MaxButtonSize", 14), txt("KindMin", "Scroll.Up"),
                                                   txt("KindMax", "Scroll.Down"), txt("KindSpace", "Scroll.Space"),
                                                   txt("KindTrack", "Scroll.Thumb")]),
            Kind("Scroll.Up", "button", part("\u25B2")), Kind("Scroll.Down", "button", part("\u25BC")),
            Kind("Scroll.Space", "button", [pic("Normal", nine("scroll_space")), pic("Pressed", swatch("light"))]),
            Kind("Scroll.Thumb", "button", [pic("Normal", nine("scroll_thumb")), pic("Pressed", nine("btn_pressed"))])]


def default_skin():
    kinds = scroll_kinds() + [Kind("EditInList", "edit", edit_looks())]
    forms = (variants("FormMain", form_main, comment="The recording screen.")
             + variants("FormNote", form_note, comment="The note of a pushpin.")
             + variants("FormList", form_list, comment="The stored tracks.")
             + variants("FormView", form_view, [pic("Speed", whole("mode_speed", 20, 20)),
                                                pic("Height", whole("mode_height", 20, 20))],
                        comment="The track viewer.")
             + variants("FormStatistics", form_statistics, comment="Statistics of a track or a selection.")
             + [tpl_indicator(), tpl_cyclo("TplPoints", "The viewer's points panel: the marks one by one."),
                tpl_view_track()])
    return skin_xml("Morlenta_1.0", kinds, forms, "The screens of Morlenta.")


# ---- the dialogs skin ----
def gps_settings(w, h, smartphone):
    land = w > h
    sky = 160
    sx, sy = (6, 14) if land else ((w - sky) // 2, 2)
    rx = sx + sky + 8 if land else 6
    ry = 14 if land else sy + sky + 4
    rw = w - rx - 6
    return [c("MenuMain", None, 0, 0, 0, 0), title("GPS_settings"),
            c("SkyView", "custom", sx, sy, sky, sky, "CENTER" if not land else "MIN_SIDE",
              props=[pic("Background", whole("sky", sky, sky))]
              + [pic(f"satellite_{i}", whole(f"satellite_{i}", 12, 12)) for i in range(1, 10)]),
            c("GPSState", "button", rx, ry, 40, 40, props=gps_state_props()),
            # portrait: the port beside the state, the progress under it; landscape: the progress
            # beside the state, the port under both (the column is narrow). The state text wraps: a
            # search, or a device that cannot be opened with its path and the reason, takes lines.
            c("frmPort", "frame", rx if land else rx + 44, ry + 46 if land else ry, rw if land else rw - 44,
              64 if land else 42, "BOTH_SIDE",
              props=frame(F_BOLD, INK, "LEFT", None, (2, 0), "TOP") + [num("Wrap", 1), num("Ellipsis", 1)]),
            c("pbProgress", "progress", rx + 44, ry + 15 if land else ry + 46, rw - 44, 10, "BOTH_SIDE",
              props=[pic("Background", nine("progress_bg")), pic("Progress", nine("progress_fill"))]),
            c("btnManual", "button", w - 6 - 100, h - 36, 100, 30, "MAX_SIDE", "MAX_SIDE",
              props=button_looks() + [txt("Text", "Manual")])]


def gps_manual(w, h, smartphone):
    label = lambda name, y, key: c(name, "frame", 6, y, w - 12, 20, "BOTH_SIDE",
                                   props=frame(F_BOLD, NAVY, "LEFT", None, (0, 0), text=key), auto="Auto.Frame")
    return [c("MenuMain", None, 0, 0, 0, 0), title("GPS_settings"),
            label("frmPortLabel", 6, "Port"),
            c("listPorts", "cyclobox", 6, 28, w - 12, 30, "BOTH_SIDE", props=[txt("FormTemplate", "TplCyclo")]),
            label("frmSpeedLabel", 68, "Baud_rate"),
            c("listSpeeds", "cyclobox", 6, 90, w - 12, 30, "BOTH_SIDE", props=[txt("FormTemplate", "TplCyclo")])]


def message(name, answers, comment):
    """A message box centred in the work area: the caption band, the text and its answer buttons."""
    out = []
    for suffix, size, devices in (("", (224, 150), "P"), ("_Smartphone", (232, 112), "S")):
        w, h = size
        ctl = [c("MenuMain", None, 0, 0, 0, 0), title("Morlenta"),
               c("btnCaption", "button", 0, 0, w, 24, "BOTH_SIDE",
                 props=look("Normal", nine("tile_navy"), F_TITLE, WHITE) + [txt("HAlignment", "LEFT"),
                                                                          pt("BorderMin", 8, 0)]),
               c("frmText", "frame", 8, 28, w - 16, h - 72 if devices == "P" else h - 34, "BOTH_SIDE",
                 "BOTH_SIDE", props=frame(F_BODY, INK, "LEFT", None, (0, 2), "TOP") + [num("Wrap", 1)])]
        bw = (w - 24) // 2
        for i, (button, text, action) in enumerate(answers):
            x = 8 + i * (bw + 8) if len(answers) > 1 else (w - bw) // 2
            ctl.append(c(button, "button", x, h - 38, bw, 30, ay="MAX_SIDE",
                         props=button_looks() + [txt("Text", text), txt("Action", action)], auto="Auto.Button"))
        out.append(Form(name + suffix, size, ctl, CENTRE, [],
                        name if suffix else None, devices, comment if not suffix else None))
    return out


def form_about(w, h, smartphone):
    bw = (w - 24) // 2
    link = lambda key: button_looks(F_BODY) + [txt("Text", key)]
    land = w > h
    return [c("MenuMain", None, 0, 0, 0, 0), title("About"),
            c("frmProduct", "frame", 6, 6, w - 12, 40, "BOTH_SIDE",
              props=frame(font(10, 1), NAVY, "CENTER", None, (0, 0)) + [num("Wrap", 1)]),
            # portrait: the logo above its link; landscape: the logo left of the two links
            c("frmLOGO", "picture", 8 if land else (w - 100) // 2, 50, 100, 60, "MIN_SIDE" if land else "CENTER"),
            c("btnLOGO", "button", 116 if land else 8, 52 if land else 114, w - 124 if land else w - 16, 26,
              "BOTH_SIDE", props=link("About_portal")),
            c("btnOstrel", "button", 116 if land else 8, 82 if land else 144, w - 124 if land else w - 16, 26,
              "BOTH_SIDE", props=link("About_maker")),
            c("btnClose", "button", 8, h - 38, bw, 30, ay="MAX_SIDE", props=button_looks() + [txt("Text", "Close")]),
            c("btnExit", "button", 16 + bw, h - 38, bw, 30, "BOTH_SIDE", "MAX_SIDE",
              props=button_looks() + [txt("Text", "Exit")])]


def dialogs_skin():
    forms = (variants("GPSSettings", gps_settings, comment="GPS set-up: the sky, the state, the port.")
             + variants("GPSManual", gps_manual, comment="Choosing the GPS port and speed by hand.")
             + message("MessageYesNo", [("btnYes", "Yes", "BUTTON_NO_MENU"), ("btnNo", "No", "BUTTON_CANCEL")],
                       "A question; the answer is the clicked button's name.")
             + message("MessageOk", [("btnOk", "OK", "BUTTON_YES")], "A message to confirm.")
             + variants("FormAbout", form_about, comment="About Morlenta.")
             + [tpl_cyclo("TplCyclo", "The spin selector of the manual GPS dialog.")])
    return skin_xml("Morlenta_dialogs_1.0", [], forms, "The dialogs of Morlenta.")


def main(argv):
    if len(argv) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    os.makedirs(argv[0], exist_ok=True)
    for name, text in (("default.xml", default_skin()), ("dialogs.xml", dialogs_skin())):
        path = os.path.join(argv[0], name)
        with open(path + ".tmp", "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(path + ".tmp", path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
